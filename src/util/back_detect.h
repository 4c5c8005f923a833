#pragma once
// The device's back key (Escape on a keyboard, a pad's B) taps the GUIButton on the same object,
// exactly as a finger would: its click runs after the button's usual delay.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class BackDetect : public Behaviour {
 public:
  RL_COMPONENT(BackDetect)

  void Update() override;

  static void Reflect(TypeBuilder<BackDetect>&) {}
};

}  // namespace rl
