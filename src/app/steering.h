#pragma once
// Small geometry the two autopilots steer by: directions on the ground and the signed angle
// between them.

#include <cmath>

#include "core/mathf.h"
#include "core/vector.h"

namespace rl::steering {

inline Vector3 Flat(Vector3 v) {
  v.y = 0;
  return v;
}

// Signed angle in degrees from a to b about world up, both flattened; positive turns right.
inline float YawBetween(const Vector3& a, const Vector3& b) {
  const float cross = a.z * b.x - a.x * b.z;
  const float dot = a.x * b.x + a.z * b.z;
  return std::atan2(cross, dot) * mathf::kRad2Deg;
}

}  // namespace rl::steering
