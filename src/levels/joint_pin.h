#pragma once
// The vehicle's hitch pin: a small trigger volume at the tow ball, in the vehicle's "PIN" group
// (shown only in mission mode, see PIN). When a trailer's coupling zone (tagged
// "JointConnector") enters it, that zone's JointConnector couples its trailer to this pin.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class JointPin : public Behaviour {
 public:
  RL_COMPONENT(JointPin)

  static constexpr const char* kConnectorTag = "JointConnector";

  void OnTriggerEnter(Collider& other) override;

  static void Reflect(TypeBuilder<JointPin>&) {}
};

}  // namespace rl
