/*
 * Computes blends, bounded steps, angles, projections and damped motion for the vector types.
 * Results depend only on the arguments, and SmoothDamp alone also writes back to its caller,
 * through velocity. Divisions by a vector's own length come after a check for zero or tiny values,
 * so zero vectors give a defined result.
 */
#include "core/vector.h"

#include <algorithm>

namespace rl {
namespace {

// The comparison is strictly greater, so a length of exactly this value, or NaN, also gives zero.
constexpr float kNormalizeMin = 1e-5f;

}  // namespace

// Vector2

Vector2 Vector2::normalized() const {
  float mag = magnitude();
  return mag > kNormalizeMin ? *this / mag : Zero();
}

float Vector2::Distance(Vector2 a, Vector2 b) {
  return (a - b).magnitude();
}

Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) {
  return a + (b - a) * t;
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  return LerpUnclamped(a, b, mathf::Clamp01(t));
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  Vector2 diff = target - current;
  float sqr = diff.sqrMagnitude();
  // Equal points return before a division by zero. Squaring loses the sign, so negative steps are
  // excluded: from 0 to 3 with step -5, 9 <= 25 would jump to the target instead of backing away
  // to -5.
  if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + diff / std::sqrt(sqr) * maxDistanceDelta;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  float sqr = v.sqrMagnitude();
  if (sqr <= maxLength * maxLength) return v;
  return v / std::sqrt(sqr) * maxLength;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  // atan2 of |cross| and dot stays accurate near 0 and 180 where acos of the cosine does not.
  float cross = from.x * to.y - from.y * to.x;
  return std::atan2(std::fabs(cross), Dot(from, to)) * mathf::kRad2Deg;
}

// Vector3

Vector3 Vector3::normalized() const {
  float mag = magnitude();
  return mag > kNormalizeMin ? *this / mag : Zero();
}

float Vector3::Distance(Vector3 a, Vector3 b) {
  return (a - b).magnitude();
}

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return a + (b - a) * t;
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  return LerpUnclamped(a, b, mathf::Clamp01(t));
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  Vector3 diff = target - current;
  float sqr = diff.sqrMagnitude();
  if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + diff / std::sqrt(sqr) * maxDistanceDelta;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  float sqr = v.sqrMagnitude();
  if (sqr <= maxLength * maxLength) return v;
  return v / std::sqrt(sqr) * maxLength;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * mathf::kRad2Deg;
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  float sqr = Dot(planeNormal, planeNormal);
  if (sqr < mathf::kEpsilon) return v;
  return v - planeNormal * (Dot(v, planeNormal) / sqr);
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  float sqr = Dot(onNormal, onNormal);
  if (sqr < mathf::kEpsilon) return Zero();
  // Dividing by the squared length cancels the scale of onNormal: (3, 4, 0) on (0, 2, 0) gives 8 /
  // 4 = 2, hence (0, 4, 0).
  return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates exp(-x); at x = 1 it gives 1 / 2.715, about 0.368.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 original_target = target;
  Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  // Shifts the aim point to match the capped change; original_target keeps the real one for the
  // overshoot test.
  target = current - change;
  Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  Vector3 output = target + (change + temp) * decay;
  // A positive dot product means output lies beyond the target as seen from current, so it snaps
  // there and drops the velocity that would carry it on.
  if (Dot(original_target - current, output - original_target) > 0.0f) {
    output = original_target;
    velocity = Zero();
  }
  return output;
}

// Vector4

Vector4 Vector4::normalized() const {
  float mag = magnitude();
  return mag > kNormalizeMin ? *this / mag : Zero();
}

Vector4 Vector4::LerpUnclamped(Vector4 a, Vector4 b, float t) {
  return a + (b - a) * t;
}

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
  return LerpUnclamped(a, b, mathf::Clamp01(t));
}

}  // namespace rl
