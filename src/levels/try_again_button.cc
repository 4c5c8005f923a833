/*
 * Makes the player wait out a fresh countdown before a tap restarts the level. Start calls Begin,
 * and Update calls it again each frame until a clock lets it succeed. From then on Update compares
 * the clock with the end in memory, and once that has passed it sets ended_, the flag OnClick
 * checks.
 */
#include "levels/try_again_button.h"

#include <algorithm>
#include <optional>

#include "core/log.h"
#include "levels/scene_loader.h"
#include "platform/engine/game_object.h"
#include "platform/ui/ui_button.h"

namespace rl {

using unlock_time::TimePoint;

void tryAgainButton::ResetTimer() {
  const std::optional<TimePoint> now = unlock_time::Now();
  if (!now) return;
  unbiasedTimerEndTimestamp = unlock_time::Add(*now, std::max(0, backTime));
  unlock_time::WriteTimestamp(timerKey, unbiasedTimerEndTimestamp);
}

bool tryAgainButton::Begin() {
  const std::optional<TimePoint> now = unlock_time::Now();
  if (!now) {
    if (!warned_no_clock_)
      Log::Warning("tryAgainButton: no tamper-resistant clock; the countdown under '" + timerKey +
                   "' waits for one");
    // Begin may run every frame while there is no clock; the flag keeps the warning to one line.
    warned_no_clock_ = true;
    return false;
  }
  // Overwrites an end left by an earlier run, so the read below does not resume an old wait.
  ResetTimer();
  // Reads back the end just stored (a full countdown from now if the write did not take).
  unbiasedTimerEndTimestamp = unlock_time::ReadTimestamp(
      "tryAgainButton", timerKey, unlock_time::Add(*now, std::max(0, backTime)));
  // Set last, so a failed attempt leaves Update calling Begin.
  started_ = true;
  return true;
}

void tryAgainButton::Start() {
  Begin();
}

void tryAgainButton::Update() {
  if (!started_ && !Begin()) return;
  const std::optional<TimePoint> now = unlock_time::Now();
  if (!now) return;
  const TimePoint::duration remaining = unlock_time::Remaining(unbiasedTimerEndTimestamp, *now);
  UILabel* label = tryLB.get();
  if (remaining > TimePoint::duration::zero()) {
    // Not updated at the end, so it keeps the last running text, not kEndedText.
    unbiasedFormatted = unlock_time::CountdownText(remaining);
    if (label) label->text = unbiasedFormatted;
    return;
  }
  ended_ = true;
  if (BoxCollider* area = coll.get()) {
    if (!area->enabled()) area->set_enabled(true);
    if (UIButton* button = area->GetComponent<UIButton>(); button && !button->isEnabled())
      button->set_isEnabled(true);
  }
  if (label) label->text = std::string(kEndedText);
}

void tryAgainButton::OnClick() {
  if (ended_) SceneLoader::RestartLevel();
}

}  // namespace rl
