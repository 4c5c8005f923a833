/*
 * Swaps the widget's colour on a tap, then restores it through a delayed call made by name.
 */
#include "garage/click_effect.h"

#include "platform/engine/game_object.h"
#include "platform/ui/ui_widget.h"

namespace rl {

void ClickEffect::OnClick() {
  UIWidget* widget = gameObject()->GetComponent<UIWidget>();
  if (!widget) return;
  // Must be read before clickColor overwrites it.
  normColor = widget->color;
  widget->color = clickColor;
  Invoke("InvokeUnClick", kTintSeconds);
}

void ClickEffect::InvokeUnClick() {
  if (UIWidget* widget = gameObject()->GetComponent<UIWidget>()) widget->color = normColor;
}

}  // namespace rl
