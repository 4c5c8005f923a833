#pragma once
// A horizontal fill bar. The filled part is the left `value` fraction of the widget's rect;
// a renderer draws the track at the widget's colour and the fill at fillColor.

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class UIProgressBar : public Component {
 public:
  RL_COMPONENT(UIProgressBar)

  // Fill fraction, 0..1. Written from scene files as is; set_value clamps.
  float value = 0;

  // Clamps to 0..1; NaN reads as 0 so a bad ratio never draws garbage.
  void set_value(float v);

  static void Reflect(TypeBuilder<UIProgressBar>& t) { t.Field("value", &UIProgressBar::value); }
};

}  // namespace rl
