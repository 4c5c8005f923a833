/*
 * Builds transform and projection matrices, applies them to points and directions, and inverts,
 * transposes and multiplies them. A default-constructed matrix is the identity, so a builder sets
 * only the entries that differ, or starts from Zero() when the diagonal must not survive. No
 * function changes its operands; results come back by value.
 */
#include "core/matrix4x4.h"

#include <cmath>

namespace rl {

Matrix4x4 Matrix4x4::Zero() {
  Matrix4x4 r;
  r.v_.fill(0.0f);
  return r;
}

// Each of the first three columns is a rotated axis times its own scale factor, which is why scale
// acts before rotation. The products assume a unit q; any other length distorts the result. The
// bottom row stays 0, 0, 0, 1 from the identity.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion q, Vector3 scale) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix4x4 r;
  r.m(0, 0) = (1 - 2 * (yy + zz)) * scale.x;
  r.m(1, 0) = 2 * (xy + wz) * scale.x;
  r.m(2, 0) = 2 * (xz - wy) * scale.x;
  r.m(0, 1) = 2 * (xy - wz) * scale.y;
  r.m(1, 1) = (1 - 2 * (xx + zz)) * scale.y;
  r.m(2, 1) = 2 * (yz + wx) * scale.y;
  r.m(0, 2) = 2 * (xz + wy) * scale.z;
  r.m(1, 2) = 2 * (yz - wx) * scale.z;
  r.m(2, 2) = (1 - 2 * (xx + yy)) * scale.z;
  r.m(0, 3) = position.x;
  r.m(1, 3) = position.y;
  r.m(2, 3) = position.z;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
  float f = 1.0f / std::tan(fovYDeg * mathf::kDeg2Rad * 0.5f);
  // Starting from zero matters: the identity's 1 at (3, 3) would make w = z + 1 instead of z.
  Matrix4x4 r = Zero();
  r.m(0, 0) = f / aspect;
  r.m(1, 1) = f;
  // z_clip = a * z + b with z = near -> -near and z = far -> +far, then w = z.
  r.m(2, 2) = (zFar + zNear) / (zFar - zNear);
  // With zNear 1 and zFar 3, a is 2 and b is -3: z = 1 gives -1 with w 1, and z = 3 gives 3 with w
  // 3.
  r.m(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
  r.m(3, 2) = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
  Matrix4x4 r;
  // Each axis gets a scale and an offset: left 0 and right 4 give 0.5 and -1, so x = 0 lands on -1
  // and x = 4 on +1. Opposite bounds must differ, since their difference is the divisor. The
  // untouched bottom row keeps w at 1.
  r.m(0, 0) = 2.0f / (right - left);
  r.m(1, 1) = 2.0f / (top - bottom);
  r.m(2, 2) = 2.0f / (zFar - zNear);
  r.m(0, 3) = -(right + left) / (right - left);
  r.m(1, 3) = -(top + bottom) / (top - bottom);
  r.m(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 c = *this * Vector4{p.x, p.y, p.z, 1.0f};
  return c.xyz() / c.w;
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
          m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
          m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
          m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::inverse() const {
  // Cofactors built from the 2x2 minors of the top two rows (s) and bottom two rows (c), in
  // double so near-singular camera matrices keep their digits.
  auto a = [this](int r, int c) { return static_cast<double>(m(r, c)); };
  // Equal indices in s and c use the same column pair, from 0 for columns 0 and 1 up to 5 for
  // columns 2 and 3. The determinant multiplies minors of complementary columns, so the indices in
  // each product add up to 5.
  double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Only an exactly zero determinant counts as singular; a tiny one is still inverted and gives
  // very large entries.
  if (det == 0.0) return Zero();
  double k = 1.0 / det;
  // The transposed cofactors, not yet divided by the determinant. For a uniform scale of 2,
  // b[0][0] is 4 and det is 8, so the inverse holds 0.5 there.
  double b[4][4] = {
      {a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3, -a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3,
       a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3, -a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3},
      {-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1, a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1,
       -a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1, a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1},
      {a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0, -a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0,
       a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0, -a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0},
      {-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0, a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0,
       -a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0, a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0}};
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r.m(row, col) = static_cast<float>(b[row][col] * k);
  }
  return r;
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r.m(row, col) = m(col, row);
  }
  return r;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  // Column by column: each result column mixes a's four columns, which sit next to each other
  // in memory, so the compiler turns the row loop into vector arithmetic.
  Matrix4x4 r;
  for (int col = 0; col < 4; ++col) {
    const float b0 = b.m(0, col), b1 = b.m(1, col), b2 = b.m(2, col), b3 = b.m(3, col);
    for (int row = 0; row < 4; ++row)
      r.m(row, col) = a.m(row, 0) * b0 + a.m(row, 1) * b1 + a.m(row, 2) * b2 + a.m(row, 3) * b3;
  }
  return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
  return {a.m(0, 0) * v.x + a.m(0, 1) * v.y + a.m(0, 2) * v.z + a.m(0, 3) * v.w,
          a.m(1, 0) * v.x + a.m(1, 1) * v.y + a.m(1, 2) * v.z + a.m(1, 3) * v.w,
          a.m(2, 0) * v.x + a.m(2, 1) * v.y + a.m(2, 2) * v.z + a.m(2, 3) * v.w,
          a.m(3, 0) * v.x + a.m(3, 1) * v.y + a.m(3, 2) * v.z + a.m(3, 3) * v.w};
}

}  // namespace rl
