#pragma once
// What the two autopilots share: the controls they drive with, pressed on their scripted input
// only when they change, and the small geometry they steer by (directions on the ground and the
// signed angle between them).

#include <cmath>

#include "core/mathf.h"
#include "core/vector.h"
#include "platform/engine/input.h"

namespace rl::steering {

struct Controls {
  float steer = 0;
  float throttle = 0;
  bool brake = false;
};

// Sets on `input` what differs between `c` and `applied` (the axes, and the hand brake as the
// space key), then remembers `c` as applied.
inline void Apply(ScriptedInput& input, const Controls& c, Controls& applied) {
  if (c.steer != applied.steer) input.SetAxis("Horizontal", c.steer);
  if (c.throttle != applied.throttle) input.SetAxis("Vertical", c.throttle);
  if (c.brake != applied.brake) {
    if (c.brake) {
      input.KeyDown(KeyCode::kSpace);
    } else {
      input.KeyUp(KeyCode::kSpace);
    }
  }
  applied = c;
}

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
