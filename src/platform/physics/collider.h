#pragma once
// The base of every collision shape component.
//
// A collider belongs to the nearest Rigidbody on its own object or above it; all solid colliders
// of one body form one compound shape, each child keeping its own object (name, tag, layer), so a
// contact names the collider it touched. A collider with no body above it is static. A trigger
// never pushes anything; it reports entries instead (OnTriggerEnter on the trigger's object and
// on the entering body's object, once per entry).
//
// Colliders join the world when enabled and leave when disabled. Field edits, moves, scale and
// layer changes are picked up by the next step or query; the object's lossy scale scales the
// shape. Mass properties of a body come from its solid colliders with uniform density.
//
// The fields a shape is built from are set through setters, which tell the world: a step or
// query looks only at the colliders that were edited or moved since the last one.

#include <array>

#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/physics/physics.h"

namespace rl {

class Rigidbody;
class PhysicsWorld;
struct BuiltShape;
struct ColliderRecord;

// The numbers a shape is built from; a change rebuilds the shape at the next step.
struct ShapeParams {
  std::array<float, 12> v{};
  friend bool operator==(const ShapeParams&, const ShapeParams&) = default;
};

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return is_trigger_; }
  void set_isTrigger(bool trigger) {
    is_trigger_ = trigger;
    FieldsEdited();
  }
  float friction = 0.6f;  // Coulomb coefficient; a contact uses the average of both colliders
  float bounciness = 0;   // restitution 0..1; a contact uses the average of both colliders

  // The body this collider moves with, or nullptr when static or not in a world.
  Rigidbody* attachedRigidbody() const;
  // Casts against this collider alone (layers and trigger settings do not matter).
  bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const;
  // Rebuilds the shape at the next step; for edits the step cannot see by itself (the data
  // inside a shared mesh).
  void Refresh();

  // Shape description for the world. Build fills out in the collider's own unscaled object
  // frame; scale is the object's lossy scale.
  virtual ShapeParams Params() const = 0;
  virtual void Build(const Vector3& scale, BuiltShape& out) const = 0;
  // Whether this collider's volume counts toward its body's centre of mass and inertia.
  virtual bool ContributesMass() const { return !is_trigger_; }

 protected:
  template <class T>
  static void ReflectCollider(TypeBuilder<T>& t) {
    t.Field("isTrigger", static_cast<bool T::*>(&T::is_trigger_))
        .Field("friction", static_cast<float T::*>(&T::friction))
        .Field("bounciness", static_cast<float T::*>(&T::bounciness), "0..1");
  }
  void OnEnable() override;
  void OnDisable() override;
  // Every setter of a field Params() or Build() reads calls this; the next step or query then
  // compares this collider's fields with what its shape was built from. Reflection writes the
  // fields directly, before the collider's first step.
  void FieldsEdited();

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  bool is_trigger_ = false;
  ColliderRecord* record_ = nullptr;
  int refresh_count_ = 0;
};

}  // namespace rl
