#pragma once
// A countdown that guards a menu button and keeps running while the game is closed.
//
// TimerUnlock shows "[H:MM:SS]" on timerLB while the countdown runs and, once it has ended,
// "[PLAY]" and enables buttonCollider (and the UIButton on that object, if any), which the scene
// leaves disabled; nothing here ever disables it again. What the button opens is the scene's own
// binding. The end lives in the preference store under timerKey, so the countdown carries over
// scene changes and restarts:
//   Awake                       end = stored end, or now + backTime when none (nothing stored)
//   Update                      reset set: clear it and ResetTimer; then show the remaining time
//   OnApplicationPause(true)    store the end;  (false): read the end back
//   OnDisable, OnApplicationQuit store the end
// The countdown has ended when remaining <= 0. Remaining whole seconds are shown truncated; the
// hours are the hours of the last day only (26 h shows as 2:00:00).
//
// "Now" is TamperResistantClock::Find(), which ignores changes of the device clock. With no
// clock installed the countdown neither starts nor ends (one warning line) and nothing is
// stored until a clock appears.
//
// A stored end later than a full countdown from now cannot come from a countdown started by
// this button (the clock or the stored value was off); it is cut to now + backTime. A stored
// value that is not a date stamp counts as none, with a warning. A negative backTime counts as
// 0. The stored end is a date stamp as unlock_time.h describes. Main thread only.

#include <string>
#include <string_view>

#include "core/handle.h"
#include "levels/unlock_time.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_label.h"

namespace rl {

class TimerUnlock : public Behaviour {
 public:
  RL_COMPONENT(TimerUnlock)

  static constexpr std::string_view kEndedText = "[PLAY]";

  unlock_time::TimePoint unbiasedTimerEndTimestamp{};  // UTC; valid once the countdown is set up
  std::string timerKey;                                // preference key of the stored end
  Handle<UILabel> timerLB;                             // countdown caption
  int backTime = 0;                                    // s, length of a countdown
  bool reset = false;                                  // restart the countdown on the next Update
  bool endTimer = false;                               // the countdown has ended
  Handle<BoxCollider> buttonCollider;                  // the guarded touch area, enabled at the end

  // A new countdown of backTime from now, stored at once; clears endTimer (the touch area stays
  // as it is) and logs "Reset Timer". Without a clock it does nothing (a pending reset waits).
  void ResetTimer();

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDisable() override;
  void OnApplicationQuit() override;

  static void Reflect(TypeBuilder<TimerUnlock>& t) {
    t.Field("timerKey", &TimerUnlock::timerKey)
        .Field("timerLB", &TimerUnlock::timerLB)
        .Field("backTime", &TimerUnlock::backTime, "s")
        .Field("reset", &TimerUnlock::reset)
        .Field("endTimer", &TimerUnlock::endTimer)
        .Field("buttonCollider", &TimerUnlock::buttonCollider)
        .Method("ResetTimer", &TimerUnlock::ResetTimer);
  }

 private:
  // end = stored end (cut to a full countdown) or now + backTime; false without a clock.
  bool LoadEnd();
  void StoreEnd() const;
  void WarnNoClock();  // once per instance

  bool has_end_ = false;  // unbiasedTimerEndTimestamp holds this countdown's end
  bool warned_no_clock_ = false;
};

}  // namespace rl
