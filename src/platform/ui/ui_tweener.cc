/*
 * Advances a factor between 0 and 1 and hands its eased value to the subclass through OnSample.
 * Update uses up the delay first, then moves the factor by frame time over duration in the current
 * direction, and the style decides what happens at the ends. The factor is stored before easing,
 * so reversing midway continues from the same spot.
 */
#include "platform/ui/ui_tweener.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "platform/engine/time.h"

namespace rl {
namespace {

// Float frame times summed in double fall a hair short of 1 (50 x 0.02f = 0.99999998); the end
// must still land in the frame the durations add up to.
constexpr double kEndTolerance = 1e-6;

float Ease(UITweenMethod method, float f) {
  switch (method) {
    case UITweenMethod::kEaseIn:
      return 1 - std::cos(f * mathf::kPi * 0.5f);
    case UITweenMethod::kEaseOut:
      return std::sin(f * mathf::kPi * 0.5f);
    case UITweenMethod::kEaseInOut:
      return 0.5f - 0.5f * std::cos(f * mathf::kPi);
    case UITweenMethod::kLinear:
      break;
  }
  return f;
}

}  // namespace

void UITweener::Awake() {
  delay_left_ = delay;
}

void UITweener::ResetToBeginning() {
  factor_ = direction_ > 0 ? 0.0 : 1.0;
  delay_left_ = delay;
  Sample(static_cast<float>(factor_));
}

void UITweener::PlayForward() {
  Play(true);
}
void UITweener::PlayReverse() {
  Play(false);
}

// Leaves factor and delay alone: after a finished run, playing the same way again without
// ResetToBeginning finishes on the next Update.
void UITweener::Play(bool forward) {
  direction_ = forward ? 1 : -1;
  set_enabled(true);
}

void UITweener::Sample(float factor) {
  OnSample(Ease(method, std::clamp(factor, 0.0f, 1.0f)));
}

void UITweener::Update() {
  double dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (delay_left_ > 0) {
    delay_left_ -= dt;
    if (delay_left_ > kEndTolerance) return;
    // The part of the frame past the delay drives the factor: with 0.01 s of delay left, a 0.03 s
    // frame moves it by 0.02 s.
    dt = -delay_left_;
    delay_left_ = 0;
  }
  factor_ = duration > 0 ? factor_ + direction_ * dt / duration : (direction_ > 0 ? 1.0 : 0.0);
  switch (style) {
    case UITweenStyle::kOnce:
      if (direction_ > 0 && factor_ >= 1 - kEndTolerance) return Finish();
      if (direction_ < 0 && factor_ <= kEndTolerance) return Finish();
      break;
    case UITweenStyle::kLoop:
      // Keeps the overshoot: 1.25 becomes 0.25, and in reverse -0.25 becomes 0.75.
      if (factor_ >= 1) factor_ -= std::floor(factor_);
      if (factor_ < 0) factor_ -= std::floor(factor_);
      break;
    case UITweenStyle::kPingPong:
      // A huge frame (a stall) could overshoot twice; fold until inside.
      while (factor_ > 1 || factor_ < 0) {
        if (factor_ > 1) {
          // Mirrors the overshoot at the end: 1.3 becomes 0.7, now moving down.
          factor_ = 2 - factor_;
          direction_ = -1;
        } else {
          factor_ = -factor_;
          direction_ = 1;
        }
      }
      break;
  }
  Sample(static_cast<float>(factor_));
}

void UITweener::Finish() {
  factor_ = direction_ > 0 ? 1.0 : 0.0;
  Sample(static_cast<float>(factor_));
  set_enabled(false);
  onFinished.Invoke();
}

}  // namespace rl
