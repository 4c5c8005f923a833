#pragma once
// One colour swatch on the garage's paint page. A tap (the UI toolkit's "OnClick") raises
// _ChangeCarColor(colorIndex) when anyone listens; the enabled garage display model's
// CarColorPalet does, so swatches pressed while no display model is enabled change nothing.

#include "core/game_event.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUICarColorButton : public Behaviour {
 public:
  RL_COMPONENT(GUICarColorButton)

  static inline GameEvent<GUICarColorButton, int> _ChangeCarColor{
      "GUICarColorButton._ChangeCarColor"};

  int colorIndex = 0;  // palette index this swatch selects; set in the scene

  void OnClick();

  static void Reflect(TypeBuilder<GUICarColorButton>& t) {
    t.Field("colorIndex", &GUICarColorButton::colorIndex)
        .Method("OnClick", &GUICarColorButton::OnClick);
  }
};

}  // namespace rl
