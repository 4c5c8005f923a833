#pragma once
// A line (or lines, split at '\n') of text drawn inside the widget's rectangle at fontSize UI
// units, aligned horizontally by alignment and centred vertically. The text is shown as set;
// localised texts come from Localization::Get.

#include <string>

#include "platform/ui/ui_widget.h"

namespace rl {

enum class UITextAlignment { kLeft = 0, kCenter = 1, kRight = 2 };

class UILabel : public UIWidget {
 public:
  RL_COMPONENT(UILabel)

  std::string text;
  int fontSize = 24;  // UI units (virtual pixels) per line
  UITextAlignment alignment = UITextAlignment::kCenter;

  UIWidgetKind kind() const override { return UIWidgetKind::kLabel; }

  static void Reflect(TypeBuilder<UILabel>& t) {
    ReflectWidget(t);
    t.Field("text", &UILabel::text)
        .Field("fontSize", &UILabel::fontSize, "UI units")
        .Field("alignment", &UILabel::alignment);
  }
};

}  // namespace rl
