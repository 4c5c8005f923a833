#pragma once
// Scalar helpers with the semantics gameplay code was tuned against: clamped lerps, angles in
// degrees that wrap at 360, banker's rounding, and the Game Programming Gems 4 smooth damper.
// Everything here is float; angles are degrees unless the name says Rad.

#include <cstdint>
#include <limits>

namespace rl::mathf {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// The smallest positive (denormal) float, not a tolerance: `x > kEpsilon` means "x is positive
// at all". Use Approximately for fuzzy comparisons.
inline constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Clamp checks min before max, so min wins when min > max.
constexpr float Clamp(float value, float min, float max) {
  return value < min ? min : (value > max ? max : value);
}
constexpr int Clamp(int value, int min, int max) {
  return value < min ? min : (value > max ? max : value);
}
constexpr float Clamp01(float value) {
  return Clamp(value, 0.0f, 1.0f);
}

constexpr float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
constexpr float Lerp(float a, float b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
// Where value lies between a and b as 0..1 (clamped); 0 when a == b.
constexpr float InverseLerp(float a, float b, float value) {
  return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}

// +1 for zero and positives, -1 for negatives (and NaN).
constexpr float Sign(float f) {
  return f >= 0.0f ? 1.0f : -1.0f;
}

// True when a and b differ by less than one part in a million of the larger magnitude.
bool Approximately(float a, float b);

// t wrapped into [0, length]; length must be positive.
float Repeat(float t, float length);
// t bouncing between 0 and length.
float PingPong(float t, float length);

// Shortest signed difference from current to target in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// Interpolates along the shorter arc; t is clamped. The result is a + delta * t and is not
// wrapped into 0..360 (LerpAngle(350, 10, 0.5) is 360).
float LerpAngle(float a, float b, float t);

// Steps current toward target by at most maxDelta; never overshoots. A negative maxDelta moves
// away from target.
float MoveTowards(float current, float target, float maxDelta);
// As MoveTowards, along the shorter arc; the result is not wrapped.
float MoveTowardsAngle(float current, float target, float maxDelta);

// Critically damped spring toward target that reaches it in roughly smoothTime seconds.
// velocity (units/s) is the caller's state between calls. maxSpeed caps the speed (pass
// kInfinity for none); smoothTime is floored at 0.0001 s. Never overshoots target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
// SmoothDamp for angles in degrees, along the shorter arc; the result is not wrapped.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed, float deltaTime);

// Rounds to the nearest integer, halves to the even neighbour (7.5 -> 8, 8.5 -> 8, -2.5 -> -2).
// Independent of the FPU rounding mode. NaN and infinities pass through.
float RoundHalfEven(float f);
double RoundHalfEven(double f);

// Integer conversions saturate at the int range; NaN gives 0.
int RoundToInt(float f);  // halves to even, as RoundHalfEven
// v clamped to the int range: coin sums and differences saturate instead of wrapping.
inline int SaturateToInt(int64_t v) {
  return v < std::numeric_limits<int>::min()   ? std::numeric_limits<int>::min()
         : v > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                               : static_cast<int>(v);
}
int FloorToInt(float f);
int CeilToInt(float f);

}  // namespace rl::mathf
