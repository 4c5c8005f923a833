#include "core/mathf.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace rl::mathf {
namespace {

// x - floor(x) is exact in binary floating point, so the half test below is exact too.
template <typename T>
T RoundHalfEvenImpl(T f) {
  if (!std::isfinite(f)) return f;
  T lower = std::floor(f);
  T frac = f - lower;
  if (frac > T(0.5)) return lower + T(1);
  if (frac < T(0.5)) return lower;
  return std::fmod(lower, T(2)) == T(0) ? lower : lower + T(1);
}

// Casting an out-of-range float to int is undefined, so saturate first. -2^31 is exactly
// representable; 2^31 is the first float above INT_MAX.
int SaturatingToInt(float integral) {
  if (std::isnan(integral)) return 0;
  if (integral >= 2147483648.0f) return INT_MAX;
  if (integral <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(integral);
}

}  // namespace

bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8);
}

float Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  // Pade-style approximation of exp(-x), accurate to a fraction of a percent for x < 1.
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original_target = target;
  float max_change = maxSpeed * smoothTime;
  change = Clamp(change, -max_change, max_change);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Passing the target means the approximation overshot: land on it and stop.
  if ((original_target - current > 0.0f) == (output > original_target)) {
    output = original_target;
    velocity = 0.0f;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed, float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

float RoundHalfEven(float f) {
  return RoundHalfEvenImpl(f);
}
double RoundHalfEven(double f) {
  return RoundHalfEvenImpl(f);
}

int RoundToInt(float f) {
  return SaturatingToInt(RoundHalfEven(f));
}
int FloorToInt(float f) {
  return SaturatingToInt(std::floor(f));
}
int CeilToInt(float f) {
  return SaturatingToInt(std::ceil(f));
}

}  // namespace rl::mathf
