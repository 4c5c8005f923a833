#pragma once
// The on-screen camera button of a driving scene. A tap (the UI toolkit's "OnClick") raises
// _ChangeCam at once, with no click delay, when anyone listens; CamSelecter does. On the desktop
// the C key (a game controller's Y button arrives as C) does the same as a tap.

#include "core/game_event.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class CamSelectButton : public Behaviour {
 public:
  RL_COMPONENT(CamSelectButton)

  static inline GameEvent<CamSelectButton> _ChangeCam{"CamSelectButton._ChangeCam"};

  void OnClick();
  void Update() override;

  static void Reflect(TypeBuilder<CamSelectButton>& t) {
    t.Method("OnClick", &CamSelectButton::OnClick);
  }
};

}  // namespace rl
