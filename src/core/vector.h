#pragma once
// Small value vectors and colour. World axes: +Y up, +Z forward, +X right. Cross and rotations
// use the ordinary formulas, so Cross(Right, Up) == Forward and Cross(Up, Forward) == Right.
// == is exact; use the magnitude of the difference for tolerances. normalized() returns zero
// for vectors shorter than 1e-5, so a stalled velocity yields no direction rather than noise.

#include <cmath>
#include <cstdint>

#include "core/mathf.h"

namespace rl {

struct Vector2 {
  float x = 0, y = 0;

  static constexpr Vector2 Zero() { return {0, 0}; }
  static constexpr Vector2 One() { return {1, 1}; }
  static constexpr Vector2 Up() { return {0, 1}; }
  static constexpr Vector2 Down() { return {0, -1}; }
  static constexpr Vector2 Right() { return {1, 0}; }
  static constexpr Vector2 Left() { return {-1, 0}; }

  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector2 normalized() const;

  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static float Distance(Vector2 a, Vector2 b);
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);  // t clamped to 0..1
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  static float Angle(Vector2 from, Vector2 to);  // unsigned degrees, 0..180; 0 if either is zero

  friend constexpr bool operator==(Vector2, Vector2) = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Down() { return {0, -1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Back() { return {0, 0, -1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Left() { return {-1, 0, 0}; }

  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const;

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b);
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);  // t clamped to 0..1
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  static float Angle(Vector3 from, Vector3 to);  // unsigned degrees, 0..180; 0 if either is zero
  // v with its component along normal removed; v unchanged if normal is zero. normal need not
  // be unit length.
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  // The component of v along onNormal; zero if onNormal is zero.
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  // Vector form of mathf::SmoothDamp: the change is capped to maxSpeed * smoothTime in length
  // and the result never passes target.
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime);

  friend constexpr bool operator==(Vector3, Vector3) = default;
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;

  static constexpr Vector4 Zero() { return {0, 0, 0, 0}; }
  static constexpr Vector4 One() { return {1, 1, 1, 1}; }
  static constexpr Vector4 FromVector3(Vector3 v, float w) { return {v.x, v.y, v.z, w}; }
  constexpr Vector3 xyz() const { return {x, y, z}; }

  float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector4 normalized() const;

  static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Vector4 Scale(Vector4 a, Vector4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  static Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t);
  static Vector4 Lerp(Vector4 a, Vector4 b, float t);  // t clamped to 0..1

  friend constexpr bool operator==(Vector4, Vector4) = default;
};

// Vector2 arithmetic.
constexpr Vector2 operator+(Vector2 a, Vector2 b) {
  return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
  return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(Vector2 a) {
  return {-a.x, -a.y};
}
constexpr Vector2 operator*(Vector2 a, float s) {
  return {a.x * s, a.y * s};
}
constexpr Vector2 operator*(float s, Vector2 a) {
  return a * s;
}
constexpr Vector2 operator/(Vector2 a, float s) {
  return {a.x / s, a.y / s};
}
constexpr Vector2& operator+=(Vector2& a, Vector2 b) {
  return a = a + b;
}
constexpr Vector2& operator-=(Vector2& a, Vector2 b) {
  return a = a - b;
}
constexpr Vector2& operator*=(Vector2& a, float s) {
  return a = a * s;
}
constexpr Vector2& operator/=(Vector2& a, float s) {
  return a = a / s;
}

// Vector3 arithmetic.
constexpr Vector3 operator+(Vector3 a, Vector3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(Vector3 a) {
  return {-a.x, -a.y, -a.z};
}
constexpr Vector3 operator*(Vector3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
constexpr Vector3 operator*(float s, Vector3 a) {
  return a * s;
}
constexpr Vector3 operator/(Vector3 a, float s) {
  return {a.x / s, a.y / s, a.z / s};
}
constexpr Vector3& operator+=(Vector3& a, Vector3 b) {
  return a = a + b;
}
constexpr Vector3& operator-=(Vector3& a, Vector3 b) {
  return a = a - b;
}
constexpr Vector3& operator*=(Vector3& a, float s) {
  return a = a * s;
}
constexpr Vector3& operator/=(Vector3& a, float s) {
  return a = a / s;
}

// Vector4 arithmetic.
constexpr Vector4 operator+(Vector4 a, Vector4 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(Vector4 a, Vector4 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(Vector4 a) {
  return {-a.x, -a.y, -a.z, -a.w};
}
constexpr Vector4 operator*(Vector4 a, float s) {
  return {a.x * s, a.y * s, a.z * s, a.w * s};
}
constexpr Vector4 operator*(float s, Vector4 a) {
  return a * s;
}
constexpr Vector4 operator/(Vector4 a, float s) {
  return {a.x / s, a.y / s, a.z / s, a.w / s};
}
constexpr Vector4& operator+=(Vector4& a, Vector4 b) {
  return a = a + b;
}
constexpr Vector4& operator-=(Vector4& a, Vector4 b) {
  return a = a - b;
}
constexpr Vector4& operator*=(Vector4& a, float s) {
  return a = a * s;
}
constexpr Vector4& operator/=(Vector4& a, float s) {
  return a = a / s;
}

// Linear RGBA, each channel nominally 0..1 (not clamped, so HDR tints survive arithmetic).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // 0..255 per channel, as stored in textures and palette files.
  static constexpr Color FromRgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                   std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }

  static constexpr Color LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }
  static constexpr Color Lerp(Color x, Color y, float t) {  // t clamped to 0..1
    return LerpUnclamped(x, y, mathf::Clamp01(t));
  }

  friend constexpr bool operator==(Color, Color) = default;
};

// Channel-wise, as tints combine.
constexpr Color operator*(Color x, Color y) {
  return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(Color c, float s) {
  return {c.r * s, c.g * s, c.b * s, c.a * s};
}
constexpr Color operator+(Color x, Color y) {
  return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}

}  // namespace rl
