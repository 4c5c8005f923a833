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
// 0. Main thread only.
//
// Stored format (the store's string under timerKey): the decimal text of a signed 64-bit date
// stamp, the UTC tick count (100 ns since 0001-01-01 00:00 UTC) with the top bit set, i.e. a
// local-kind stamp in the usual binary date layout; "0" (also the default) means no end stored.
// Stamps with the top bit clear carry the tick count in the low 62 bits and are read as UTC.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_label.h"

namespace rl {

// The date stamps and clock reads both countdown buttons share.
namespace unlock_time {

using TimePoint = std::chrono::system_clock::time_point;

// The packed stamp of `utc` (top bit set; always a valid stamp for any TimePoint).
std::int64_t Pack(TimePoint utc);
// The instant a stamp denotes; nullopt when it is no valid date (0001-01-01 .. 9999-12-31).
// Dates beyond what TimePoint holds (about 1678 .. 2262) saturate at its min() or max().
std::optional<TimePoint> Unpack(std::int64_t stamp);
// The stored text: "0" or absent gives nullopt with *damaged false; text that is not a decimal
// int64 or not a valid stamp gives nullopt with *damaged true.
std::optional<TimePoint> Parse(std::string_view text, bool* damaged);

// t + seconds, saturating at the TimePoint range.
TimePoint Add(TimePoint t, std::int64_t seconds);
// end - now, saturating; the countdown has ended once this is <= 0.
TimePoint::duration Remaining(TimePoint end, TimePoint now);
// "H:MM:SS" of the remaining whole seconds (truncated); H is the hours of the last day only.
std::string CountdownText(TimePoint::duration remaining);

// TamperResistantClock::Find()->Now(), or nullopt with no clock installed.
std::optional<TimePoint> Now();

}  // namespace unlock_time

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

  // The stored end under key, or defaultValue when none is stored or it is damaged.
  unlock_time::TimePoint ReadTimestamp(const std::string& key,
                                       unlock_time::TimePoint defaultValue) const;
  void WriteTimestamp(const std::string& key, unlock_time::TimePoint time) const;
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
