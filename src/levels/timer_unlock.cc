/*
 * Compares the clock with an absolute end instant each frame instead of summing frame times, so
 * time spent paused or closed counts by itself. LoadEnd or ResetTimer sets that end and has_end_;
 * until one has succeeded, Update retries LoadEnd, and StoreEnd writes nothing, so an unset end
 * cannot replace the stored one. Pause, disable and quit save the end, and resuming reads it back.
 */
#include "levels/timer_unlock.h"

#include <algorithm>

#include "core/log.h"
#include "platform/engine/game_object.h"
#include "platform/ui/ui_button.h"

namespace rl {
using unlock_time::TimePoint;

void TimerUnlock::ResetTimer() {
  const std::optional<TimePoint> now = unlock_time::Now();
  if (!now) {
    WarnNoClock();
    return;
  }
  Log::Info("Reset Timer");
  unbiasedTimerEndTimestamp = unlock_time::Add(*now, std::max(0, backTime));
  has_end_ = true;
  endTimer = false;
  unlock_time::WriteTimestamp(timerKey, unbiasedTimerEndTimestamp);
}

bool TimerUnlock::LoadEnd() {
  const std::optional<TimePoint> now = unlock_time::Now();
  if (!now) return false;
  const TimePoint full = unlock_time::Add(*now, std::max(0, backTime));
  // With no usable stored end, the full countdown is held in memory until ResetTimer or StoreEnd
  // writes it.
  TimePoint end = unlock_time::ReadTimestamp("TimerUnlock", timerKey, full);
  // With backTime 60 at 12:00:00, a stored end of 12:05:00 becomes 12:01:00.
  if (end > full) {
    Log::Warning("TimerUnlock: '" + timerKey +
                 "' ends later than a full countdown from now; cut to " +
                 std::to_string(std::max(0, backTime)) + " s");
    end = full;
  }
  unbiasedTimerEndTimestamp = end;
  has_end_ = true;
  return true;
}

void TimerUnlock::StoreEnd() const {
  if (has_end_) unlock_time::WriteTimestamp(timerKey, unbiasedTimerEndTimestamp);
}

void TimerUnlock::WarnNoClock() {
  if (warned_no_clock_) return;
  warned_no_clock_ = true;
  Log::Warning("TimerUnlock: no tamper-resistant clock; the countdown under '" + timerKey +
               "' waits for one");
}

void TimerUnlock::Awake() {
  if (!LoadEnd()) WarnNoClock();
}

void TimerUnlock::Update() {
  if (!has_end_ && !LoadEnd()) {
    WarnNoClock();
    return;
  }
  if (reset) {
    // ResetTimer does nothing without a clock, so clearing the flag first would lose the request.
    if (!unlock_time::Now()) return;  // the request waits for a clock
    reset = false;
    ResetTimer();
  }
  const std::optional<TimePoint> now = unlock_time::Now();
  if (!now) {
    WarnNoClock();
    return;
  }
  const TimePoint::duration remaining = unlock_time::Remaining(unbiasedTimerEndTimestamp, *now);
  UILabel* label = timerLB.get();
  // With 0.4 s left the caption already reads zero, but the button stays locked until remaining
  // reaches 0.
  if (remaining > TimePoint::duration::zero()) {
    if (label) label->text = "[" + unlock_time::CountdownText(remaining) + "]";
    return;
  }
  endTimer = true;
  if (BoxCollider* area = buttonCollider.get()) {
    if (!area->enabled()) area->set_enabled(true);
    if (UIButton* button = area->GetComponent<UIButton>(); button && !button->isEnabled())
      button->set_isEnabled(true);
  }
  if (label) label->text = std::string(kEndedText);
}

void TimerUnlock::OnApplicationPause(bool paused) {
  if (paused) {
    StoreEnd();
  } else {
    // Without a clock this fails before touching the end, so the one in memory stays in use.
    LoadEnd();
  }
}

void TimerUnlock::OnDisable() {
  StoreEnd();
}

void TimerUnlock::OnApplicationQuit() {
  StoreEnd();
}

}  // namespace rl
