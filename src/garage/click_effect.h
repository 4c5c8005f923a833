#pragma once
// Tints a tapped widget with clickColor for a quarter second, then gives it back the colour it
// had at the tap. A second tap while the tint shows takes the tint as the colour to give back,
// so the widget keeps it; objects without a widget ignore taps.

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_touch_handler.h"

namespace rl {

class ClickEffect : public Behaviour, public UITouchHandler {
 public:
  RL_COMPONENT(ClickEffect)

  static constexpr float kTintSeconds = 0.25f;

  Color clickColor = Color::White();
  Color normColor = Color::White();  // taken at each tap

  void OnClick() override;
  void InvokeUnClick();

  static void Reflect(TypeBuilder<ClickEffect>& t) {
    t.Field("clickColor", &ClickEffect::clickColor)
        .Method("InvokeUnClick", &ClickEffect::InvokeUnClick);
  }
};

}  // namespace rl
