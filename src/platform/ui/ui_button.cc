#include "platform/ui/ui_button.h"

#include "platform/engine/game_object.h"
#include "platform/ui/ui_widget.h"

namespace rl {

void UIButton::set_isEnabled(bool enabled) {
  if (enabled == is_enabled_) return;
  is_enabled_ = enabled;
  Tint(enabled ? (hovered_ ? hover : defaultColor) : disabledColor);
}

void UIButton::Start() {
  if (!is_enabled_) Tint(disabledColor);
}

void UIButton::OnHover(bool over) {
  hovered_ = over;
  if (is_enabled_) Tint(over ? hover : defaultColor);
}

void UIButton::OnPress(bool down, const Vector3& /*world_point*/) {
  if (is_enabled_) Tint(down ? pressed : (hovered_ ? hover : defaultColor));
}

void UIButton::OnClick() {
  if (!is_enabled_) return;
  // Copied: a handler may edit this button's list (or destroy the button).
  const std::vector<MethodBinding> bindings = onClick;
  for (const MethodBinding& b : bindings) b.Invoke();
}

UIWidget* UIButton::TintedWidget() const {
  GameObject* target = tweenTarget.get();
  if (!target) target = gameObject();
  return target ? target->GetComponent<UIWidget>() : nullptr;
}

void UIButton::Tint(const Color& c) const {
  // Alpha stays with the fades (tweens, panels); a tint is only the colour.
  if (UIWidget* w = TintedWidget()) w->color = {c.r, c.g, c.b, w->color.a};
}

}  // namespace rl
