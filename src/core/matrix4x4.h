#pragma once
// 4x4 float matrix acting on column vectors (p' = M * p), stored column-major so data() can be
// handed to OpenGL as is.
//
// View and clip conventions: view space is the camera's local space, +X right, +Y up and the
// camera looking down +Z (the world's left-handed frame, no flip). A camera's view matrix is
// TRS(position, rotation, One()).inverse(). Perspective and Ortho map view space to OpenGL clip
// space: x, y, z in -w..w, with z = -w at the near plane and +w at the far plane; perspective w
// equals the view depth, so anything in front of the camera has w > 0.

#include <array>

#include "core/quaternion.h"
#include "core/vector.h"

namespace rl {

class Matrix4x4 {
 public:
  // Identity.
  constexpr Matrix4x4() : v_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

  static constexpr Matrix4x4 Identity() { return {}; }
  static Matrix4x4 Zero();
  // Scale, then rotate, then translate.
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  // fovYDeg is the full vertical field of view; aspect is width / height; 0 < zNear < zFar.
  static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
  // Maps the view-space box [left, right] x [bottom, top] x [zNear, zFar] to the clip cube.
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

  float& m(int row, int col) { return v_[col * 4 + row]; }
  float m(int row, int col) const { return v_[col * 4 + row]; }
  const float* data() const { return v_.data(); }

  // Full projective transform, divided by the resulting w (infinite where w is 0).
  Vector3 MultiplyPoint(Vector3 p) const;
  // Affine transform: rotation, scale and translation; ignores the bottom row.
  Vector3 MultiplyPoint3x4(Vector3 p) const;
  // Upper 3x3 only: directions are rotated and scaled, never translated.
  Vector3 MultiplyVector(Vector3 v) const;

  // The zero matrix when this one is singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;

  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
  friend Vector4 operator*(const Matrix4x4& a, Vector4 v);

 private:
  std::array<float, 16> v_;
};

}  // namespace rl
