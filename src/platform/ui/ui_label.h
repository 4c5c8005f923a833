#pragma once
// A line (or lines, split at '\n') of text drawn inside the widget's rectangle at fontSize UI
// units, aligned horizontally by alignment and centred vertically. The text is shown as set,
// except that a label with a localisation key shows that key's text in the player's language
// from its Awake on (scene files set "key" rather than a fixed "text"), with the player's keys
// in place of "{action}" (Localization::WithBoundKeys).

#include <string>

#include "platform/ui/localization.h"
#include "platform/ui/ui_widget.h"

namespace rl {

enum class UITextAlignment { kLeft = 0, kCenter = 1, kRight = 2 };

class UILabel : public UIWidget {
 public:
  RL_COMPONENT(UILabel)

  std::string text;
  std::string key;    // localisation key; empty: text stays as set
  int fontSize = 24;  // UI units (virtual pixels) per line
  UITextAlignment alignment = UITextAlignment::kCenter;

  UIWidgetKind kind() const override { return UIWidgetKind::kLabel; }

  void Awake() override {
    UIWidget::Awake();
    if (!key.empty()) Localization::GetInto(key, &text);
  }
  // Makes room for the key's text as the scene is read, so a label that wakes mid-level (a
  // panel shown at the finish) fills it without allocating.
  void AfterRead(const Json& /*entry*/, Engine& engine) {
    if (key.empty()) return;
    const std::string_view shown = Localization::For(engine).Text(key);
    if (shown.find('{') == std::string_view::npos) {
      text.reserve(shown.size());
      return;
    }
    std::string bound(shown);  // the keys' names may be longer or shorter than their actions'
    Localization::BindKeys(&bound);
    text.reserve(bound.size());
  }

  static void Reflect(TypeBuilder<UILabel>& t) {
    ReflectWidget(t);
    t.Field("text", &UILabel::text)
        .Field("key", &UILabel::key)
        .Field("fontSize", &UILabel::fontSize, "UI units")
        .Field("alignment", &UILabel::alignment)
        .AfterRead(&UILabel::AfterRead);
  }
};

}  // namespace rl
