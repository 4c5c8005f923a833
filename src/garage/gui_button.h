#pragma once
// A menu button that answers a tap a quarter second later, so the tap's ClickEffect tint shows
// before the page changes: each tap schedules ClickDelay, which runs the scene's onClick
// callbacks in list order. Two quick taps run them twice, each 0.25 s after its own tap.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_touch_handler.h"

namespace rl {

class GUIButton : public Behaviour, public UITouchHandler {
 public:
  RL_COMPONENT(GUIButton)

  static constexpr float kClickDelay = 0.25f;  // seconds from the tap to the callbacks

  std::vector<MethodBinding> onClick;

  void OnClick() override;
  void ClickDelay();

  static void Reflect(TypeBuilder<GUIButton>& t) {
    t.Field("onClick", &GUIButton::onClick).Method("ClickDelay", &GUIButton::ClickDelay);
  }
};

}  // namespace rl
