/*
 * Routes a component's reads and writes to its live Bullet body, or to values kept in the
 * component while it has none. Enabling joins the engine's physics world; disabling or destruction
 * leaves it. Velocity, force and sleep calls go through Live(), which first applies pending world
 * changes, so a call made right after a shape change meets the updated body. Mass and the other
 * settings only mark the record as edited, and pose calls go to the transform alone.
 */
#include "platform/physics/rigidbody.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace rl {
namespace {

// Null while the component has no game object or the object has no engine; OnEnable then registers
// nothing.
PhysicsWorldImpl* WorldOf(const Component& c) {
  Engine* e = c.gameObject() ? c.gameObject()->engine() : nullptr;
  return e ? &PhysicsWorld::Of(*e).impl() : nullptr;
}

}  // namespace

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass_, "kg")
      .Field("drag", &Rigidbody::drag_, "1/s")
      .Field("angularDrag", &Rigidbody::angular_drag_, "1/s")
      .Field("useGravity", &Rigidbody::use_gravity_)
      .Field("isKinematic", &Rigidbody::is_kinematic_);
}

Rigidbody::~Rigidbody() {
  if (record_) record_->world->Remove(*this);
}

void Rigidbody::OnEnable() {
  // The record check keeps an already registered body from being added twice.
  if (PhysicsWorldImpl* w = WorldOf(*this); w && !record_) w->Add(*this);
}

void Rigidbody::OnDisable() {
  if (record_) record_->world->Remove(*this);
}

void Rigidbody::SettingsEdited() {
  if (record_) record_->world->MarkEdited(*record_);
}

BodyRecord* Rigidbody::Live() const {
  if (!record_) return nullptr;
  PhysicsWorldImpl* w = record_->world;
  // Flush can change record_, so the return below reads it afresh instead of reusing a pointer
  // taken before the call.
  if (w->structure_dirty || record_->shape_dirty) w->Flush();
  return record_ && record_->actor.in_world ? record_ : nullptr;
}

Vector3 Rigidbody::velocity() const {
  const BodyRecord* b = Live();
  return b ? FromBt(b->body->getLinearVelocity()) : pending_velocity_;
}

void Rigidbody::set_velocity(const Vector3& v) {
  if (BodyRecord* b = Live()) {
    b->body->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a Bullet body, and a sleeping one is not moved by the step.
    b->body->activate(true);
  } else {
    pending_velocity_ = v;
  }
}

Vector3 Rigidbody::angularVelocity() const {
  const BodyRecord* b = Live();
  return b ? FromBt(b->body->getAngularVelocity()) : pending_angular_velocity_;
}

void Rigidbody::set_angularVelocity(const Vector3& w) {
  if (BodyRecord* b = Live()) {
    b->body->setAngularVelocity(ToBt(w));
    b->body->activate(true);
  } else {
    pending_angular_velocity_ = w;
  }
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
  const BodyRecord* b = Live();
  if (!b) return pending_velocity_;
  const btRigidBody& body = *b->body;
  // Bullet takes the offset from the centre of mass in world axes and returns v + ω × r: at rest
  // but spinning at (0, 2, 0), a point 3 m along x moves at (0, 0, -6).
  return FromBt(body.getVelocityInLocalPoint(ToBt(worldPoint) - body.getCenterOfMassPosition()));
}

Vector3 Rigidbody::centerOfMass() const {
  if (const BodyRecord* b = Live()) {
    const Vector3 s = transform().lossyScale();
    const Vector3 p = FromBt(b->com.getOrigin());
    // The record's offset has the object's scale in it, so dividing gives local units: 1 m at
    // scale 2 reads back as 0.5. A flattened axis (scale 0) yields 0 instead of a division by
    // zero.
    auto safe = [](float a, float d) { return d != 0 ? a / d : 0.0f; };
    return {safe(p.x, s.x), safe(p.y, s.y), safe(p.z, s.z)};
  }
  return custom_center_of_mass_ ? center_of_mass_ : Vector3::Zero();
}

void Rigidbody::set_centerOfMass(const Vector3& local) {
  custom_center_of_mass_ = true;
  center_of_mass_ = local;
  if (record_) {
    // The new centre must be stored before this point, since the flush applies it at once instead
    // of leaving it for the next step or query.
    record_->world->MarkShapeDirty(*record_);
    record_->world->Flush();
  }
}

void Rigidbody::ResetCenterOfMass() {
  custom_center_of_mass_ = false;
  if (record_) {
    record_->world->MarkShapeDirty(*record_);
    record_->world->Flush();
  }
}

Vector3 Rigidbody::worldCenterOfMass() const {
  if (const BodyRecord* b = Live()) return FromBt(b->body->getCenterOfMassPosition());
  return transform().TransformPoint(centerOfMass());
}

Vector3 Rigidbody::inertiaTensor() const {
  const BodyRecord* b = Live();
  // unit_inertia is per kilogram, so the current mass scales it, with the same 1e-4 floor as the
  // force calls.
  return b ? FromBt(b->unit_inertia * std::max(mass_, 1e-4f)) : Vector3::One();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  BodyRecord* b = Live();
  // A zero force leaves here, before activate, so adding nothing each frame lets a resting body
  // stay asleep.
  if (!b || b->kinematic || force == Vector3::Zero()) return;
  btRigidBody& body = *b->body;
  const btVector3 f = ToBt(force);
  const float m = std::max(mass_, 1e-4f);
  switch (mode) {
    case ForceMode::kForce:
      body.applyCentralForce(f);
      break;
    case ForceMode::kAcceleration:
      // Bullet divides by mass; multiplying first cancels that. At 4 kg, 3 m/s² becomes 12 N and
      // accelerates the body by 3 again.
      body.applyCentralForce(f * m);
      break;
    case ForceMode::kImpulse:
      body.applyCentralImpulse(f);
      break;
    case ForceMode::kVelocityChange:
      body.applyCentralImpulse(f * m);
      break;
  }
  body.activate(true);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPosition,
                                   ForceMode mode) {
  BodyRecord* b = Live();
  if (!b || b->kinematic || force == Vector3::Zero()) return;
  btRigidBody& body = *b->body;
  // The lever arm runs from the centre of mass, not the object's origin; a force through that
  // centre adds no spin.
  const btVector3 rel = ToBt(worldPosition) - body.getCenterOfMassPosition();
  const float m = std::max(mass_, 1e-4f);
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::kForce:
      body.applyForce(f, rel);
      break;
    case ForceMode::kAcceleration:
      body.applyForce(f * m, rel);
      break;
    case ForceMode::kImpulse:
      body.applyImpulse(f, rel);
      break;
    case ForceMode::kVelocityChange:
      body.applyImpulse(f * m, rel);
      break;
  }
  body.activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  BodyRecord* b = Live();
  if (!b || b->kinematic || torque == Vector3::Zero()) return;
  btRigidBody& body = *b->body;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::kForce:
      body.applyTorque(t);
      break;
    case ForceMode::kImpulse:
      body.applyTorqueImpulse(t);
      break;
    // Per unit inertia: the change of angular velocity itself, whatever the inertia.
    case ForceMode::kAcceleration:
      // Written to the velocity right away as one step's worth: 10 rad/s² with a 0.02 s step adds
      // 0.2 rad/s.
      body.setAngularVelocity(body.getAngularVelocity() + t * b->world->step_dt);
      break;
    case ForceMode::kVelocityChange:
      body.setAngularVelocity(body.getAngularVelocity() + t);
      break;
  }
  body.activate(true);
}

void Rigidbody::MovePosition(const Vector3& position) {
  transform().set_position(position);
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  transform().set_rotation(rotation);
}

Vector3 Rigidbody::position() const {
  return transform().position();
}

Quaternion Rigidbody::rotation() const {
  return transform().rotation();
}

bool Rigidbody::IsSleeping() const {
  const BodyRecord* b = Live();
  // Kinematic bodies and bodies outside a world report false.
  return b && !b->kinematic && !b->body->isActive();
}

void Rigidbody::WakeUp() {
  if (BodyRecord* b = Live()) b->body->activate(true);
}

void Rigidbody::Sleep() {
  BodyRecord* b = Live();
  if (!b || b->kinematic) return;
  // Velocities are cleared first, because a sleeping body keeps its stored ones and would move off
  // with them on waking.
  b->body->setLinearVelocity(btVector3(0, 0, 0));
  b->body->setAngularVelocity(btVector3(0, 0, 0));
  b->body->setActivationState(ISLAND_SLEEPING);
}

}  // namespace rl
