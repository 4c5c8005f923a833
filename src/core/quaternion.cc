#include "core/quaternion.h"

#include <algorithm>
#include <cmath>

namespace rl {
namespace {

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;
constexpr double kRad2DegD = 180.0 / 3.14159265358979323846;

// Below this cos(pitch) the y and z axes coincide to within float precision, so the turn is
// folded into y. The rotation that folding loses is at most about twice this many radians.
constexpr double kGimbalCos = 1e-5;

// Degrees into [0, 360). The float cast can round 359.9999999 up to 360, hence the second test.
float Wrap360(double deg) {
  deg = std::fmod(deg, 360.0);
  if (deg < 0) deg += 360.0;
  auto f = static_cast<float>(deg);
  return (f >= 360.0f || f == 0.0f) ? 0.0f : f;
}

// Rotation whose matrix has the given orthonormal columns (right, up, forward).
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
  // Pick the largest of w, x, y, z to divide by, which keeps the square root well away from 0.
  float trace = r.x + u.y + f.z;
  Quaternion q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (r.x > u.y && r.x > f.z) {
    float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (u.y > f.z) {
    float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return q.normalized();
}

Quaternion Scaled(Quaternion q, float s) {
  return {q.x * s, q.y * s, q.z * s, q.w * s};
}
Quaternion Added(Quaternion a, Quaternion b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // Expanded qY * qX * qZ in double so clean angles give clean quaternions.
  double hx = xDeg * kDeg2RadD * 0.5, hy = yDeg * kDeg2RadD * 0.5, hz = zDeg * kDeg2RadD * 0.5;
  double sx = std::sin(hx), cx = std::cos(hx);
  double sy = std::sin(hy), cy = std::cos(hy);
  double sz = std::sin(hz), cz = std::cos(hz);
  return {static_cast<float>(cy * sx * cz + sy * cx * sz),
          static_cast<float>(sy * cx * cz - cy * sx * sz),
          static_cast<float>(cy * cx * sz - sy * sx * cz),
          static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::eulerAngles() const {
  // With R = Ry * Rx * Rz: R12 = -sin(x), (R02, R22) = cos(x) * (sin y, cos y) and
  // (R10, R11) = cos(x) * (sin z, cos z). Normalising in double first makes R exactly a
  // rotation at double precision, so the decomposition is exact for what the floats encode.
  double qx = x, qy = y, qz = z, qw = w;
  double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (n == 0.0) return Vector3::Zero();
  qx /= n, qy /= n, qz /= n, qw /= n;
  double r02 = 2 * (qx * qz + qw * qy), r22 = 1 - 2 * (qx * qx + qy * qy);
  double r12 = 2 * (qy * qz - qw * qx);
  double r10 = 2 * (qx * qy + qw * qz), r11 = 1 - 2 * (qx * qx + qz * qz);
  double r00 = 1 - 2 * (qy * qy + qz * qz), r20 = 2 * (qx * qz - qw * qy);
  double cos_x = std::hypot(r02, r22);
  double ex = std::atan2(-r12, cos_x);
  double ey, ez;
  if (cos_x > kGimbalCos) {
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {
    // With z = 0, R00 = cos y and R20 = -sin y; at either pole that reads off the whole turn.
    ey = std::atan2(-r20, r00);
    ez = 0.0;
  }
  return {Wrap360(ex * kRad2DegD), Wrap360(ey * kRad2DegD), Wrap360(ez * kRad2DegD)};
}

float Quaternion::yaw() const {
  // eulerAngles().y by the same steps, without working out the other two angles.
  double qx = x, qy = y, qz = z, qw = w;
  double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (n == 0.0) return 0;
  qx /= n, qy /= n, qz /= n, qw /= n;
  double r02 = 2 * (qx * qz + qw * qy), r22 = 1 - 2 * (qx * qx + qy * qy);
  if (std::hypot(r02, r22) > kGimbalCos) return Wrap360(std::atan2(r02, r22) * kRad2DegD);
  double r00 = 1 - 2 * (qy * qy + qz * qz), r20 = 2 * (qx * qz - qw * qy);
  return Wrap360(std::atan2(-r20, r00) * kRad2DegD);
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
  float mag = axis.magnitude();
  if (mag == 0.0f) return Identity();
  double half = deg * kDeg2RadD * 0.5;
  auto s = static_cast<float>(std::sin(half)) / mag;
  return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  float fmag = forward.magnitude();
  if (fmag == 0.0f) return Identity();
  Vector3 f = forward / fmag;
  Vector3 r = Vector3::Cross(up, f);
  float rmag = r.magnitude();
  if (rmag <= 1e-6f * up.magnitude() || rmag == 0.0f) {
    return FromToRotation(Vector3::Forward(), f);
  }
  r = r / rmag;
  return FromBasis(r, Vector3::Cross(f, r), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  // In double: near-opposite inputs make a + b cancel, and float would lose the axis.
  double ax = from.x, ay = from.y, az = from.z, bx = to.x, by = to.y, bz = to.z;
  double amag = std::sqrt(ax * ax + ay * ay + az * az);
  double bmag = std::sqrt(bx * bx + by * by + bz * bz);
  if (amag == 0.0 || bmag == 0.0) return Identity();
  ax /= amag, ay /= amag, az /= amag, bx /= bmag, by /= bmag, bz /= bmag;
  double hx = ax + bx, hy = ay + by, hz = az + bz;
  double hmag = std::sqrt(hx * hx + hy * hy + hz * hz);
  if (hmag < 1e-9) {
    // Opposite: any perpendicular axis works. Prefer the one nearest up, so a reversed
    // heading yaws around instead of flipping over; vertical inputs turn about forward.
    Vector3 a{static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az)};
    Vector3 axis = Vector3::ProjectOnPlane(Vector3::Up(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::ProjectOnPlane(Vector3::Forward(), a);
    axis = axis.normalized();
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  // Rotating a onto the half-way vector h, doubled, takes a onto b: q = (a x h, a . h). Both
  // parts stay accurate for tiny and near-180 angles, unlike (a x b, 1 + a . b).
  hx /= hmag, hy /= hmag, hz /= hmag;
  return Quaternion{static_cast<float>(ay * hz - az * hy), static_cast<float>(az * hx - ax * hz),
                    static_cast<float>(ax * hy - ay * hx),
                    static_cast<float>(ax * hx + ay * hy + az * hz)}
      .normalized();
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = Dot(a, b);
  if (d < 0.0f) {
    b = Scaled(b, -1.0f);
    d = -d;
  }
  if (d > 0.9995f) {
    // Nearly parallel: sin(theta) is too small to divide by, and a straight line is exact
    // enough.
    return Added(Scaled(a, 1.0f - t), Scaled(b, t)).normalized();
  }
  double theta = std::acos(std::min(d, 1.0f));
  double sin_theta = std::sin(theta);
  auto wa = static_cast<float>(std::sin((1.0 - t) * theta) / sin_theta);
  auto wb = static_cast<float>(std::sin(t * theta) / sin_theta);
  return Added(Scaled(a, wa), Scaled(b, wb)).normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = mathf::Clamp01(t);
  if (Dot(a, b) < 0.0f) b = Scaled(b, -1.0f);
  return Added(Scaled(a, 1.0f - t), Scaled(b, t)).normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // Angle of the relative rotation from its vector and scalar parts; atan2 keeps small angles
  // exact where 2 * acos(dot) flattens everything under ~0.02 degrees to zero.
  Quaternion r = Inverse(a) * b;
  double v = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
  return static_cast<float>(2.0 * std::atan2(v, std::fabs(double(r.w))) * kRad2DegD);
}

Quaternion Quaternion::normalized() const {
  float n = std::sqrt(Dot(*this, *this));
  if (n == 0.0f) return Identity();
  return {x / n, y / n, z / n, w / n};
}

}  // namespace rl
