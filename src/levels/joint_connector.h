#pragma once
// The coupling zone at a trailer's drawbar: a trigger tagged "JointConnector" riding on the
// trailer. OnConnectJoint(pin), called by the vehicle's JointPin when the zone enters it:
//   1. the trailer's Dorse starts its mission (OnStartMission);
//   2. the trailer jumps to the pin's world position (its rotation stays), its cargo moved by the
//      same offset so the load stays where it lay on the bed;
//   3. kasaJoint joins the trailer to the body that carries the pin;
//   4. pointFlag is hidden;
//   5. the zone's own object is destroyed, so a trailer couples once.
// A pin that belongs to no rigid body couples nothing (logged).

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/hinge_joint.h"

namespace rl {

class JointConnector : public Behaviour {
 public:
  RL_COMPONENT(JointConnector)

  Handle<HingeJoint> kasaJoint;  // the trailer's hitch
  Handle<GameObject> dorse;      // the trailer
  Handle<GameObject> pointFlag;  // marker at the coupling point

  void OnConnectJoint(GameObject* pin);

  static void Reflect(TypeBuilder<JointConnector>& t) {
    t.Field("kasaJoint", &JointConnector::kasaJoint)
        .Field("dorse", &JointConnector::dorse)
        .Field("pointFlag", &JointConnector::pointFlag);
  }
};

}  // namespace rl
