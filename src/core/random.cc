#include "core/random.h"

#include <algorithm>
#include <cmath>

namespace rl {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
// Stream 54, the one PCG's reference demo uses, so its published outputs double as our test.
constexpr std::uint64_t kIncrement = (54ULL << 1) | 1;

// Coordinates uniform in [-1, 1]. 2 * v is exact, so a compiler fusing 2 * v - 1 into an fma
// gives the same float.
float Signed(Random& rng) {
  return rng.Value() * 2.0f - 1.0f;
}

// Squares of floats are exact in double, so sums of them round the same with or without fma
// contraction, which keeps the accept/reject decisions identical everywhere.
double Sq(float f) {
  return static_cast<double>(f) * f;
}

}  // namespace

Random::Random(std::uint64_t seed) {
  // PCG's seeding: advance once from zero, add the seed, advance again, so nearby seeds start
  // far apart.
  state_ = 0;
  NextU32();
  state_ += seed;
  NextU32();
}

std::uint32_t Random::NextU32() {
  std::uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<std::uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

float Random::Value() {
  // 24 bits fill a float mantissa; dividing by 2^24 - 1 rather than 2^24 makes 1 reachable.
  // One correctly rounded double division and one float conversion: identical everywhere.
  return static_cast<float>(static_cast<double>(NextU32() >> 8) / 16777215.0);
}

float Random::Range(float min, float max) {
  float r = std::fma(max - min, Value(), min);
  // Rounding can land one ulp outside; keep the promise of [min, max].
  return std::clamp(r, std::min(min, max), std::max(min, max));
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // Reject the lowest 2^32 mod span raw values so every residue is equally likely.
  std::uint32_t threshold = (0u - span) % span;
  for (;;) {
    std::uint32_t r = NextU32();
    if (r >= threshold) return static_cast<int>(static_cast<std::int64_t>(min) + r % span);
  }
}

Vector3 Random::InsideUnitSphere() {
  for (;;) {
    Vector3 v{Signed(*this), Signed(*this), Signed(*this)};
    if (Sq(v.x) + Sq(v.y) + Sq(v.z) <= 1.0) return v;
  }
}

Vector2 Random::InsideUnitCircle() {
  for (;;) {
    Vector2 v{Signed(*this), Signed(*this)};
    if (Sq(v.x) + Sq(v.y) <= 1.0) return v;
  }
}

Vector3 Random::OnUnitSphere() {
  // A uniform point in the ball, pushed out to the surface. Points too near the centre are
  // redrawn because their direction is coarsely quantised.
  for (;;) {
    Vector3 v{Signed(*this), Signed(*this), Signed(*this)};
    double s = Sq(v.x) + Sq(v.y) + Sq(v.z);
    if (s > 1.0 || s < 1e-4) continue;
    double len = std::sqrt(s);
    return {static_cast<float>(v.x / len), static_cast<float>(v.y / len),
            static_cast<float>(v.z / len)};
  }
}

Quaternion Random::RotationUniform() {
  // Uniform on the 3-sphere of unit quaternions is uniform over rotations; same construction
  // as OnUnitSphere, one dimension up.
  for (;;) {
    float c[4] = {Signed(*this), Signed(*this), Signed(*this), Signed(*this)};
    double s = Sq(c[0]) + Sq(c[1]) + Sq(c[2]) + Sq(c[3]);
    if (s > 1.0 || s < 1e-4) continue;
    double len = std::sqrt(s);
    return {static_cast<float>(c[0] / len), static_cast<float>(c[1] / len),
            static_cast<float>(c[2] / len), static_cast<float>(c[3] / len)};
  }
}

}  // namespace rl
