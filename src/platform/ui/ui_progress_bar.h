#pragma once
// A horizontal fill bar: the track covers the widget's rectangle in color, the fill covers its
// left `value` fraction in fillColor.

#include "platform/ui/ui_widget.h"

namespace rl {

class UIProgressBar : public UIWidget {
 public:
  RL_COMPONENT(UIProgressBar)

  // Fill fraction, 0..1. Scene files write it as is; set_value clamps.
  float value = 0;
  Color fillColor = Color::White();

  // Clamps to 0..1; NaN reads as 0 so a bad ratio never draws garbage.
  void set_value(float v);

  UIWidgetKind kind() const override { return UIWidgetKind::kProgressBar; }

  static void Reflect(TypeBuilder<UIProgressBar>& t) {
    ReflectWidget(t);
    t.Field("value", &UIProgressBar::value, "0..1").Field("fillColor", &UIProgressBar::fillColor);
  }
};

}  // namespace rl
