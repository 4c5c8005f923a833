#pragma once
// A hinge between the Rigidbody on this object and connectedBody: the two keep the anchor point
// together and may only turn about the axis. Without a connected body (never set, cleared, or
// destroyed) the hinge holds the body to the world at the anchor's position at that moment.
// The bodies joined by a hinge do not collide with each other.
//
// Changes to connectedBody, anchor or axis re-join at the next step, from the poses the bodies
// have then: the connected side keeps its offset, so moving the body into place first and then
// setting connectedBody couples it there. Disabling or removing the component frees the body.
//
// A tow hitch is a hinge that gives: with swing above 0 the bodies may also tip up to swing
// degrees about the two directions across the axis (a trailer pitching over a crest and rolling
// on its own axle while the vehicle stays level), and with turnLimit above 0 they turn at most
// turnLimit degrees either way about the axis (a jack-knifed trailer jams at that angle). Both 0:
// a plain hinge. The anchor stays joined either way.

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
  float swing = 0;                  // degrees, 0..80: tipping across the axis; 0: none
  float turnLimit = 0;              // degrees, 0..180: turning about the axis; 0: free

  // True while the hinge acts (there is a body on this object and it is in a world).
  bool isActive() const;

 private:
  friend struct PhysicsWorldImpl;
  void OnEnable() override;
  void OnDisable() override;
  HingeRecord* record_ = nullptr;
};

}  // namespace rl
