#pragma once
// A horizontal slider: value 0..1 along the widget's rectangle, left to right. A finger that
// presses it sets the value under the finger and drags it; code sets it with set_value. Every
// change (from a finger or from code) calls onChange with the new value; setting the value it
// already has calls nothing. Values written straight into the field (scene files) notify no one.

#include "platform/engine/field_codec.h"
#include "platform/ui/ui_touch_handler.h"
#include "platform/ui/ui_widget.h"

namespace rl {

class UISlider : public UIWidget, public UITouchHandler {
 public:
  RL_COMPONENT(UISlider)

  float value = 0;  // 0..1
  Color fillColor = Color::White();
  // A method taking float gets the value; a method without arguments is just called.
  MethodBinding onChange;

  // Clamps to 0..1 (NaN reads 0); notifies onChange when the value changes.
  void set_value(float v);

  UIWidgetKind kind() const override { return UIWidgetKind::kSlider; }
  void OnPress(bool pressed, const Vector3& world_point) override;
  void OnDrag(const Vector3& world_point) override;
  bool clickable() const override { return false; }

  static void Reflect(TypeBuilder<UISlider>& t) {
    ReflectWidget(t);
    t.Field("value", &UISlider::value, "0..1")
        .Field("fillColor", &UISlider::fillColor)
        .Field("onChange", &UISlider::onChange);
  }

 private:
  void SetFromWorldPoint(const Vector3& world_point);
};

}  // namespace rl
