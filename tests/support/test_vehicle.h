#pragma once
// A plain four-wheeled 4x4 built in code, for physics tests and benchmarks: a 1500 kg body
// whose collision box is a child object named "COLL", four WheelColliders (front left, front
// right, rear left, rear right) on children "FL", "FR", "RL", "RR", each with a visual child.
// Frame: the root's origin is at the wheel mounts' height, +Z forward, +X right.

#include <array>

#include "core/quaternion.h"
#include "core/vector.h"

namespace rl {

class BoxCollider;
class Engine;
class GameObject;
class Rigidbody;
class WheelCollider;

class TestVehicle {
 public:
  // Geometry and tuning, chosen like a mid-size off-roader.
  static constexpr float kMass = 1500;                   // kg
  static constexpr float kHalfTrack = 0.8f;              // m, wheel mount to centre line
  static constexpr float kHalfWheelbase = 1.35f;         // m, axle to body centre
  static constexpr float kWheelRadius = 0.38f;           // m
  static constexpr float kWheelMass = 20;                // kg
  static constexpr float kSpringLength = 0.3f;           // m
  static constexpr float kSpringMaxForce = 9000;         // N
  static constexpr float kDamper = 2500;                 // N·s/m
  static constexpr float kDrag = 0.1f;                   // 1/s
  static constexpr Vector3 kBodySize{1.8f, 0.9f, 4.2f};  // m, the "COLL" box
  static constexpr Vector3 kBodyCenter{0, 0.35f, 0};     // m, in the root frame
  static constexpr Vector3 kCenterOfMass{0, 0.1f, 0};    // m, in the root frame
  // Height of the root above flat ground when resting on its springs (about).
  static constexpr float kRideHeight = kWheelRadius + 0.18f;

  // Builds the vehicle with its root at position (the wheel mounts' height).
  static TestVehicle Create(Engine& engine, const Vector3& position,
                            const Quaternion& rotation = Quaternion::Identity());

  // Same torque on all four wheels, steer on the front pair.
  void Drive(float motorTorque, float brakeTorque, float steerDegrees) const;
  // Forward speed along the root's +Z, m/s.
  float ForwardSpeed() const;

  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  BoxCollider* coll = nullptr;
  std::array<WheelCollider*, 4> wheels{};  // FL, FR, RL, RR
};

}  // namespace rl
