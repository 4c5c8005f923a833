/*
 * Fades whichever alpha value() finds first, a UIPanel's or else a UIWidget's. Each sample writes
 * through set_value, which looks the target up again in the same order.
 */
#include "platform/ui/tween_alpha.h"

#include "core/mathf.h"
#include "platform/engine/game_object.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_widget.h"

namespace rl {

float TweenAlpha::value() const {
  if (const UIPanel* p = GetComponent<UIPanel>()) return p->alpha;
  if (const UIWidget* w = GetComponent<UIWidget>()) return w->alpha();
  return 1;
}

void TweenAlpha::set_value(float alpha) {
  if (UIPanel* p = GetComponent<UIPanel>()) {
    p->set_alpha(alpha);
  } else if (UIWidget* w = GetComponent<UIWidget>()) {
    w->set_alpha(alpha);
  }
}

void TweenAlpha::OnSample(float t) {
  // t may pass 1 and overshoot `to`; UIPanel::set_alpha then clamps the result.
  set_value(mathf::LerpUnclamped(from, to, t));
}

}  // namespace rl
