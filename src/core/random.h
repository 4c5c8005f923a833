#pragma once
// Seeded random numbers that come out bit-identical on every platform and compiler, so a seed
// reproduces a run (replays, procedural placement, tests). The generator is PCG32 (XSH RR,
// 64-bit LCG state, O'Neill 2014) on a fixed stream; every derived value uses only integer
// math, correctly rounded IEEE operations and explicit fma, never std:: distributions or
// libm transcendentals, whose results differ between standard libraries.

#include <cstdint>

#include "core/quaternion.h"
#include "core/vector.h"

namespace rl {

class Random {
 public:
  explicit Random(std::uint64_t seed);

  // Uniform over all 2^32 values.
  std::uint32_t NextU32();
  // Uniform in [0, 1], both ends included, in steps of 1 / (2^24 - 1).
  float Value();
  // Uniform in [min, max], both ends included; min and max may come in either order.
  float Range(float min, float max);
  // Uniform integer in [min, maxExclusive), without modulo bias; min when maxExclusive <= min.
  int Range(int min, int maxExclusive);

  Vector3 InsideUnitSphere();    // uniform in the solid ball, |v| <= 1
  Vector2 InsideUnitCircle();    // uniform in the disc, |v| <= 1
  Vector3 OnUnitSphere();        // uniform direction, |v| == 1 to float precision
  Quaternion RotationUniform();  // uniform over all rotations, unit length

 private:
  std::uint64_t state_ = 0;
};

}  // namespace rl
