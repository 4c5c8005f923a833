#pragma once
// A rigid body: the object (and the colliders below it, up to the next body) moves under forces,
// gravity and contacts. The physics step writes the body's pose into the object's transform;
// writing the transform yourself teleports the body (its velocity stays).
//
// Kinematic bodies follow their transform instead (animate the transform or call MovePosition)
// and push dynamic bodies without being pushed back. A body at rest falls asleep after about two
// seconds and costs nothing until something wakes it: a force, a velocity write, a teleport, a
// contact with a moving body, or torque on one of its wheels.
//
// Settings take effect at the next step (or query). Everything else reads and writes the live
// body.

#include "core/quaternion.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

struct BodyRecord;

enum class ForceMode {
  kForce = 0,           // N, integrated over the step (mass matters)
  kImpulse = 1,         // N·s, at once (mass matters)
  kVelocityChange = 2,  // m/s, at once (mass ignored)
  kAcceleration = 5,    // m/s², integrated over the step (mass ignored)
};

class Rigidbody final : public Component {
 public:
  RL_COMPONENT(Rigidbody)
  static void Reflect(TypeBuilder<Rigidbody>& t);
  ~Rigidbody() override;

  // kg; values below 1e-4 count as 1e-4.
  float mass() const { return mass_; }
  void set_mass(float kg) {
    mass_ = kg;
    SettingsEdited();
  }
  // 1/s: each step velocity is divided by (1 + drag × step).
  float drag() const { return drag_; }
  void set_drag(float per_second) {
    drag_ = per_second;
    SettingsEdited();
  }
  // 1/s: the same for angular velocity.
  float angularDrag() const { return angular_drag_; }
  void set_angularDrag(float per_second) {
    angular_drag_ = per_second;
    SettingsEdited();
  }
  bool useGravity() const { return use_gravity_; }
  void set_useGravity(bool on) {
    use_gravity_ = on;
    SettingsEdited();
  }
  bool isKinematic() const { return is_kinematic_; }
  void set_isKinematic(bool on) {
    is_kinematic_ = on;
    SettingsEdited();
  }

  // World velocity of the centre of mass, m/s, and angular velocity, rad/s.
  Vector3 velocity() const;
  void set_velocity(const Vector3& v);
  Vector3 angularVelocity() const;
  void set_angularVelocity(const Vector3& w);
  // Velocity of the body at a world point, m/s.
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;

  // Centre of mass in the object's local frame, m; computed from the solid colliders unless set.
  Vector3 centerOfMass() const;
  void set_centerOfMass(const Vector3& local);
  // Back to the centre of mass computed from the colliders.
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  // Principal moments of inertia, kg·m².
  Vector3 inertiaTensor() const;

  // Forces accumulate until the next step; impulses and velocity changes act at once. Any
  // non-zero force wakes the body. Ignored on kinematic bodies.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::kForce);
  void AddForceAtPosition(const Vector3& force, const Vector3& worldPosition,
                          ForceMode mode = ForceMode::kForce);
  // N·m (or the mode's unit per radian), world axes.
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::kForce);

  // Kinematic bodies move there during the next step, carrying what they push; dynamic bodies
  // teleport.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);
  Vector3 position() const;
  Quaternion rotation() const;

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

 private:
  friend struct PhysicsWorldImpl;
  void OnEnable() override;
  void OnDisable() override;
  // The live body after applying pending registrations; nullptr when not in a world.
  BodyRecord* Live() const;
  // The next step or query compares the settings with what the Bullet body was given.
  // Reflection writes them directly, before the body joins a world.
  void SettingsEdited();

  float mass_ = 1;
  float drag_ = 0;
  float angular_drag_ = 0.05f;
  bool use_gravity_ = true;
  bool is_kinematic_ = false;
  BodyRecord* record_ = nullptr;
  // Kept while the body is not in a world, applied when it joins.
  Vector3 pending_velocity_;
  Vector3 pending_angular_velocity_;
  bool custom_center_of_mass_ = false;
  Vector3 center_of_mass_;
};

}  // namespace rl
