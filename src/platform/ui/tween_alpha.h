#pragma once
// Fades the UIPanel on its object (a whole page or message box) or, without a panel, the
// widget on its object, from `from` to `to` alpha (0..1). See UITweener for the clock.

#include "platform/ui/ui_tweener.h"

namespace rl {

class TweenAlpha : public UITweener {
 public:
  RL_COMPONENT(TweenAlpha)

  float from = 1;
  float to = 0;

  // The alpha of what it fades, or 1 when its object carries neither a panel nor a widget.
  float value() const;
  void set_value(float alpha);

  static void Reflect(TypeBuilder<TweenAlpha>& t) {
    ReflectTweener(t);
    t.Field("from", &TweenAlpha::from, "0..1").Field("to", &TweenAlpha::to, "0..1");
  }

 protected:
  void OnSample(float t) override;
};

}  // namespace rl
