#pragma once
// The HUD's damage pop-up, on a UILabel of the driving scene. Each damaging hit shows the
// localised "DAMAGE" text, a space and the coins the hit will cost (10 per damage point, "80"
// for the smallest hit), then fades the label out with `tAlpha` from full opacity; a new hit
// restarts the fade with the new text. After the finish line the label stays silent.
// Handlers are registered while enabled. Main thread only.

#include <string>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/tween_alpha.h"

namespace rl {

class GUIDamageView : public Behaviour {
 public:
  RL_COMPONENT(GUIDamageView)

  static constexpr int kCoinsPerDamage = 10;

  Handle<TweenAlpha> tAlpha;  // fades the label; duration and end alpha from the scene
  std::string crashKey;       // localised "DAMAGE", looked up at start
  bool en = true;             // false after the finish line

  void CarDamage__OnDamage(float damage);
  void FinishDedect__OnFinishLine() { en = false; }
  // Bound by scenes to the fade's end; the pop-up needs nothing done there.
  void finishTween() {}

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  static void Reflect(TypeBuilder<GUIDamageView>& t) {
    t.Field("tAlpha", &GUIDamageView::tAlpha)
        .Field("en", &GUIDamageView::en)
        .Method("finishTween", &GUIDamageView::finishTween);
  }
};

}  // namespace rl
