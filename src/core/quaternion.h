#pragma once
// Rotations as unit quaternions with ordinary Hamilton products. On the game's axes (+X right,
// +Y up, +Z forward) a positive angle about Y turns forward toward right (yaw right), about X
// turns forward toward down (pitch down), and about Z turns right toward up (roll left).
// Euler angles are degrees applied z first, then x, then y: Euler(x, y, z) == qY * qX * qZ.
// Functions that take rotations expect them normalised unless they say otherwise.

#include "core/vector.h"

namespace rl {

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
  // Each angle in [0, 360), such that Euler(q.eulerAngles()) is the rotation q. At pitch +-90
  // (gimbal lock) z is reported as 0 and the combined turn goes to y.
  Vector3 eulerAngles() const;
  // eulerAngles().y, bit for bit, at a third of the cost (a heading every step).
  float yaw() const;

  // Rotation by deg about axis (any length); identity for a zero axis.
  static Quaternion AngleAxis(float deg, Vector3 axis);
  // Maps +Z to forward and +Y into the plane of forward and up. Identity for a zero forward;
  // FromToRotation(Forward, forward) when up is zero or parallel to forward.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  // Shortest-arc rotation taking the direction of from to that of to. Identity if either is
  // zero; opposite directions turn 180 degrees about some axis perpendicular to from.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);

  // Spherical interpolation along the shorter arc. Slerp clamps t to 0..1; SlerpUnclamped
  // extrapolates along the same great circle.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  // Normalised linear interpolation along the shorter arc, t clamped: cheaper than Slerp, with
  // non-uniform speed.
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  // Turns from toward to by at most maxDegreesDelta; returns to once within reach.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

  // Inverse rotation; for a non-unit quaternion the true inverse (conjugate / norm^2).
  static Quaternion Inverse(Quaternion q);
  static float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Smallest angle in degrees (0..180) turning a into b; q and -q count as the same rotation.
  static float Angle(Quaternion a, Quaternion b);

  // Unit length; identity for a zero quaternion.
  Quaternion normalized() const;
};

// a * b applies b first, then a. Inline, as these and Inverse are the bulk of every
// world-space transform query.
inline Quaternion operator*(Quaternion a, Quaternion b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v by q (q unit length).
inline Vector3 operator*(Quaternion q, Vector3 v) {
  // v' = v + 2w (u x v) + 2 u x (u x v), the expanded q v q*.
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * q.w + Vector3::Cross(u, t);
}

inline Quaternion Quaternion::Inverse(Quaternion q) {
  const float n = Dot(q, q);
  if (n == 0.0f) return Identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

}  // namespace rl
