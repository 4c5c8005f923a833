/*
 * Ties a collider component to the physics world through record_, which is null while the collider
 * is not registered. Enabling adds it to the world; disabling or destroying it takes it out. Field
 * edits only mark the record, so the queries here flush pending changes before they read the body
 * or the shape.
 */
#include "platform/physics/collider.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/ray_cast.h"
#include "platform/physics/rigidbody.h"

namespace rl {

Collider::~Collider() {
  if (record_) record_->world->Remove(*this);
}

void Collider::OnEnable() {
  Engine* e = gameObject() ? gameObject()->engine() : nullptr;
  if (e && !record_) PhysicsWorld::Of(*e).impl().Add(*this);
}

void Collider::OnDisable() {
  if (record_) record_->world->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!record_) return nullptr;
  if (record_->world->structure_dirty) record_->world->Flush();
  // record_ is tested again because the flush above may have changed the registration.
  return record_ && record_->owner ? record_->owner->rb : nullptr;
}

void Collider::Refresh() {
  ++refresh_count_;
  FieldsEdited();
}

void Collider::FieldsEdited() {
  if (record_) record_->world->MarkEdited(*record_);
}

bool Collider::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const {
  if (!record_) return false;
  PhysicsWorldImpl& w = *record_->world;
  w.Flush();
  ColliderRecord* c = record_;
  if (!c || !c->shape_built) return false;
  const float m = ray.direction.magnitude();
  if (!(m > 0) || !(maxDistance > 0)) return false;
  const float length = std::min(maxDistance, Physics::kMaxRayDistance);
  const btVector3 from = ToBt(ray.origin);
  // Dividing by the magnitude lets callers pass any non-zero direction: (0, 0, 2) with length 10
  // ends 10 m away, not 20.
  const btVector3 to = ToBt(ray.origin + ray.direction * (length / m));
  btCollisionObject* object = nullptr;
  btTransform pose;
  if (c->own_actor) {
    object = c->own_object.get();
    pose = object->getWorldTransform();
  } else if (c->owner && c->owner->actor.in_world) {
    object = c->owner->body.get();
    // A collider inside a body's compound has no object of its own, so its pose is the body's pose
    // times its place in the body.
    pose = object->getWorldTransform() * c->in_body;
  }
  if (!object) return false;
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  RayCast().TestShape(from, to, object, c->built.shape.get(), pose, -1, cb);
  if (!cb.hasHit()) return false;
  cb.m_hitPointWorld = from.lerp(to, cb.m_closestHitFraction);
  btVector3 n = cb.m_hitNormalWorld;
  if (n.length2() > 0) n.normalize();
  PhysicsWorldImpl::FillHit(c, cb.m_hitPointWorld, n, cb.m_closestHitFraction * length, hit);
  return true;
}

}  // namespace rl
