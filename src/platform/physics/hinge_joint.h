#pragma once
// A hinge between the Rigidbody on this object and connectedBody: the two keep the anchor point
// together and may only turn about the axis. Without a connected body (never set, cleared, or
// destroyed) the hinge holds the body to the world at the anchor's position at that moment.
// The bodies joined by a hinge do not collide with each other.
//
// Changes to connectedBody, anchor or axis re-join at the next step, from the poses the bodies
// have then: the connected side keeps its offset, so moving the body into place first and then
// setting connectedBody couples it there. Disabling or removing the component frees the body.

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/physics/rigidbody.h"

namespace rl {

struct HingeRecord;

class HingeJoint final : public Component {
 public:
  RL_COMPONENT(HingeJoint)
  static void Reflect(TypeBuilder<HingeJoint>& t);
  ~HingeJoint() override;

  Handle<Rigidbody> connectedBody;  // empty: held to the world
  Vector3 anchor;                   // m, in this object's local frame
  Vector3 axis = Vector3::Right();  // this object's local frame; any length but zero

  // True while the hinge acts (there is a body on this object and it is in a world).
  bool isActive() const;

 private:
  friend struct PhysicsWorldImpl;
  void OnEnable() override;
  void OnDisable() override;
  HingeRecord* record_ = nullptr;
};

}  // namespace rl
