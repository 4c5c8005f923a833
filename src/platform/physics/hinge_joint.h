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

  // Empty: held to the world.
  const Handle<Rigidbody>& connectedBody() const { return connected_body_; }
  void set_connectedBody(Handle<Rigidbody> body) {
    connected_body_ = body;
    FieldsEdited();
  }
  // m, in this object's local frame.
  const Vector3& anchor() const { return anchor_; }
  void set_anchor(const Vector3& local) {
    anchor_ = local;
    FieldsEdited();
  }
  // This object's local frame; any length but zero.
  const Vector3& axis() const { return axis_; }
  void set_axis(const Vector3& local) {
    axis_ = local;
    FieldsEdited();
  }
  // Degrees, 0..80: tipping across the axis; 0: none.
  float swing() const { return swing_; }
  void set_swing(float degrees) {
    swing_ = degrees;
    FieldsEdited();
  }
  // Degrees, 0..180: turning about the axis; 0: free.
  float turnLimit() const { return turn_limit_; }
  void set_turnLimit(float degrees) {
    turn_limit_ = degrees;
    FieldsEdited();
  }

  // True while the hinge acts (there is a body on this object and it is in a world).
  bool isActive() const;

 private:
  friend struct PhysicsWorldImpl;
  void OnEnable() override;
  void OnDisable() override;
  // The next step or query compares the fields with what the joint was built from. Reflection
  // writes them directly, before the joint joins a world.
  void FieldsEdited();

  Handle<Rigidbody> connected_body_;
  Vector3 anchor_;
  Vector3 axis_ = Vector3::Right();
  float swing_ = 0;
  float turn_limit_ = 0;
  HingeRecord* record_ = nullptr;
};

}  // namespace rl
