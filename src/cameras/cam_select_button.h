#pragma once
// The on-screen camera button of a driving scene. A tap (the UI toolkit's "OnClick") raises
// _ChangeCam at once, with no click delay, when anyone listens; CamSelecter does.

#include "core/game_event.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class CamSelectButton : public Behaviour {
 public:
  RL_COMPONENT(CamSelectButton)

  static inline GameEvent<> _ChangeCam{"CamSelectButton._ChangeCam"};

  void OnClick();

  static void Reflect(TypeBuilder<CamSelectButton>& t) {
    t.Method("OnClick", &CamSelectButton::OnClick);
  }
};

}  // namespace rl
