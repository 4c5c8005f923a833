#pragma once
// Moves its object's local position from `from` to `to` (UI units in the parent's space). See
// UITweener for the clock.

#include "core/vector.h"
#include "platform/ui/ui_tweener.h"

namespace rl {

class TweenPosition : public UITweener {
 public:
  RL_COMPONENT(TweenPosition)

  Vector3 from;
  Vector3 to;

  static void Reflect(TypeBuilder<TweenPosition>& t) {
    ReflectTweener(t);
    t.Field("from", &TweenPosition::from).Field("to", &TweenPosition::to);
  }

 protected:
  void OnSample(float t) override;
};

}  // namespace rl
