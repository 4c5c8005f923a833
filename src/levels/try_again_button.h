#pragma once
// A retry button that waits out a countdown before it lets the player restart the level.
//
// Start begins a full countdown of backTime seconds every time the button's scene runs: the end
// is stored under timerKey and read back. Each Update then shows the remaining "H:MM:SS" on
// tryLB (also kept in unbiasedFormatted) while it runs; once remaining <= 0 it enables coll (and
// the UIButton on that object, if any), which the scene leaves disabled, and shows
// "TRY AGAIN". A tap then restarts the active scene through SceneLoader::RestartLevel; a tap or
// bound "OnClick" before the end does nothing.
//
// Time and the stored format are TimerUnlock's, both from unlock_time.h: "now" is
// TamperResistantClock::Find(); with none installed the countdown waits for one (one warning
// line). A negative backTime counts as 0. Main thread only.

#include <string>
#include <string_view>

#include "core/handle.h"
#include "levels/unlock_time.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_touch_handler.h"

namespace rl {

class tryAgainButton : public Behaviour, public UITouchHandler {
 public:
  RL_COMPONENT(tryAgainButton)

  static constexpr std::string_view kEndedText = "TRY AGAIN";

  Handle<UILabel> tryLB;          // caption
  std::string timerKey;           // preference key of the stored end
  int backTime = 0;               // s, length of the countdown
  Handle<BoxCollider> coll;       // the button's touch area, enabled at the end
  std::string unbiasedFormatted;  // the last countdown text; "" until the first one
  unlock_time::TimePoint unbiasedTimerEndTimestamp{};  // UTC; valid once the countdown started

  // A new countdown of backTime from now, stored at once. Without a clock it does nothing.
  void ResetTimer();

  // Restarts the active scene once the countdown has ended.
  void OnClick() override;

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<tryAgainButton>& t) {
    t.Field("tryLB", &tryAgainButton::tryLB)
        .Field("timerKey", &tryAgainButton::timerKey)
        .Field("backTime", &tryAgainButton::backTime, "s")
        .Field("coll", &tryAgainButton::coll)
        .Method("OnClick", &tryAgainButton::OnClick);
  }

 private:
  // Start's countdown; false without a clock (then the next Update tries again).
  bool Begin();

  bool started_ = false;  // the countdown of this appearance has begun
  bool ended_ = false;
  bool warned_no_clock_ = false;
};

}  // namespace rl
