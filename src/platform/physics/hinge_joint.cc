/*
 * Ties a hinge component's life to its record in the physics world: enabling adds it, disabling or
 * destroying removes it, and edits only mark the record as changed. A null record_ means the hinge
 * is in no world, so each path tests it first.
 */
#include "platform/physics/hinge_joint.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace rl {

void HingeJoint::Reflect(TypeBuilder<HingeJoint>& t) {
  t.Field("connectedBody", &HingeJoint::connected_body_)
      .Field("anchor", &HingeJoint::anchor_, "m")
      .Field("axis", &HingeJoint::axis_)
      .Field("swing", &HingeJoint::swing_, "degrees")
      .Field("turnLimit", &HingeJoint::turn_limit_, "degrees");
}

HingeJoint::~HingeJoint() {
  if (record_) record_->world->Remove(*this);
}

void HingeJoint::OnEnable() {
  Engine* e = gameObject() ? gameObject()->engine() : nullptr;
  if (e && !record_) PhysicsWorld::Of(*e).impl().Add(*this);
}

void HingeJoint::OnDisable() {
  if (record_) record_->world->Remove(*this);
}

void HingeJoint::FieldsEdited() {
  if (record_) record_->world->MarkEdited(*record_);
}

bool HingeJoint::isActive() const {
  if (!record_) return false;
  // Pending changes are applied first so the answer includes them; record_ is then tested again,
  // not assumed to have survived.
  record_->world->Flush();
  return record_ && record_->constraint != nullptr;
}

}  // namespace rl
