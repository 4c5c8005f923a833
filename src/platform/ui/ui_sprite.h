#pragma once
// An image from the UI atlas, picked by name (content/sprites/<spriteName>.png for the SDL
// renderer), stretched over the widget's rectangle and tinted by color. Buttons swap images by
// assigning spriteName; an empty name draws a plain tinted rectangle.

#include <string>

#include "platform/ui/ui_widget.h"

namespace rl {

class UISprite : public UIWidget {
 public:
  RL_COMPONENT(UISprite)

  std::string spriteName;

  UIWidgetKind kind() const override { return UIWidgetKind::kSprite; }

  static void Reflect(TypeBuilder<UISprite>& t) {
    ReflectWidget(t);
    t.Field("spriteName", &UISprite::spriteName);
  }
};

}  // namespace rl
