#pragma once
// A group fade: every widget on this object and below draws with its own alpha times this
// panel's (and the panels above it). Pages of a menu are shown and hidden through it; a
// disabled panel does not dim its widgets.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class UIPanel : public Component {
 public:
  RL_COMPONENT(UIPanel)

  float alpha = 1;  // 0..1; set_alpha clamps

  void set_alpha(float a);

  static void Reflect(TypeBuilder<UIPanel>& t) { t.Field("alpha", &UIPanel::alpha, "0..1"); }
};

}  // namespace rl
