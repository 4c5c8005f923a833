#pragma once
// The shared clock of TweenAlpha and TweenPosition. A tween runs while it is enabled and its
// object active: after `delay` seconds its factor moves from 0 to 1 over `duration` seconds
// (reversed when played in reverse), and each frame the subclass applies lerp(from, to, eased
// factor). A tween that is enabled when its scene starts plays at once.
//
// Once:     at the end the tween samples its end value, disables itself and then calls
//           onFinished (so the handler may restart it with ResetToBeginning + PlayForward).
// Loop:     the factor wraps to 0 and the tween keeps running; onFinished is never called.
// PingPong: the factor bounces between 0 and 1 (a blink); onFinished is never called.
//
// Time is the unscaled frame time unless ignoreTimeScale is false, so menus fade while the game
// is paused. The end is reached in the frame in which delay + duration seconds have passed.

#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/reflection.h"

namespace rl {

enum class UITweenStyle { kOnce = 0, kLoop = 1, kPingPong = 2 };
enum class UITweenMethod { kLinear = 0, kEaseIn = 1, kEaseOut = 2, kEaseInOut = 3 };

class UITweener : public Component {
 public:
  float duration = 1;  // seconds; 0 jumps to the end on the next frame
  float delay = 0;     // seconds before the factor starts moving, after each ResetToBeginning
  UITweenStyle style = UITweenStyle::kOnce;
  UITweenMethod method = UITweenMethod::kLinear;
  bool ignoreTimeScale = true;
  MethodBinding onFinished;

  // Back to the start of the current direction (factor 0 forward, 1 in reverse), delay
  // re-armed, the start value applied at once. Does not start or stop the tween.
  void ResetToBeginning();
  // Enables the tween and runs it towards factor 1 / factor 0 from where it is.
  void PlayForward();
  void PlayReverse();
  void Play(bool forward);

  float tweenFactor() const { return static_cast<float>(factor_); }
  bool playingForward() const { return direction_ > 0; }
  // Applies the value at factor (0..1, before easing) without changing the clock.
  void Sample(float factor);

  void Awake() override;
  void Update() override;

 protected:
  // Applies lerp(from, to, t) for the eased factor t.
  virtual void OnSample(float t) = 0;

  template <class T>
  static void ReflectTweener(TypeBuilder<T>& t) {
    t.template Field<float>("duration", &T::duration, "s")
        .template Field<float>("delay", &T::delay, "s")
        .template Field<UITweenStyle>("style", &T::style)
        .template Field<UITweenMethod>("method", &T::method)
        .template Field<bool>("ignoreTimeScale", &T::ignoreTimeScale)
        .template Field<MethodBinding>("onFinished", &T::onFinished)
        .Method("ResetToBeginning", &T::ResetToBeginning)
        .Method("PlayForward", &T::PlayForward)
        .Method("PlayReverse", &T::PlayReverse);
  }

 private:
  void Finish();

  double factor_ = 0;
  double delay_left_ = 0;
  int direction_ = 1;
};

}  // namespace rl
