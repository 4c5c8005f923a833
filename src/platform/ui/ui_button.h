#pragma once
// A tappable control: a tap (press and release on its touch area) runs every onClick binding
// in list order, unless isEnabled is false. It tints the widget of tweenTarget (its own object
// when unset) on state changes only: defaultColor at rest, hover under the desktop mouse,
// pressed while a finger holds it, disabledColor while disabled. Between changes the widget's
// colour belongs to whoever sets it, so code that recolours a sprite is not overridden. A tint
// sets red, green and blue; the widget's alpha is left to fades.
//
// The touch area is a collider on the "UI" layer on the same object (see UISystem).

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_touch_handler.h"

namespace rl {

class UIWidget;

class UIButton : public Component, public UITouchHandler {
 public:
  RL_COMPONENT(UIButton)

  std::vector<MethodBinding> onClick;
  Handle<GameObject> tweenTarget;  // whose widget is tinted; empty: this object
  Color defaultColor = Color::White();
  Color hover = {0.88f, 0.88f, 0.88f, 1};
  Color pressed = {0.72f, 0.72f, 0.72f, 1};
  Color disabledColor = {0.5f, 0.5f, 0.5f, 1};

  bool isEnabled() const { return is_enabled_; }
  // A disabled button ignores taps but still catches them, so nothing behind it gets them.
  void set_isEnabled(bool enabled);

  void Start() override;
  void OnHover(bool over) override;
  void OnPress(bool down, const Vector3& world_point) override;
  void OnClick() override;

  static void Reflect(TypeBuilder<UIButton>& t) {
    t.Field("onClick", &UIButton::onClick)
        .Field("tweenTarget", &UIButton::tweenTarget)
        .Field("defaultColor", &UIButton::defaultColor)
        .Field("hover", &UIButton::hover)
        .Field("pressed", &UIButton::pressed)
        .Field("disabledColor", &UIButton::disabledColor)
        .Field("isEnabled", &UIButton::is_enabled_);
  }

 private:
  void Tint(const Color& c) const;
  UIWidget* TintedWidget() const;

  bool is_enabled_ = true;
  bool hovered_ = false;
};

}  // namespace rl
