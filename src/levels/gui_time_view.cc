/*
 * Runs a HUD clock from level events. The start, finish and pause handlers only flip flags; Update
 * adds frame time while the flags allow it, and Show turns the sum into label text. Handlers are
 * detached in OnDisable, so a disabled clock misses events.
 */
#include "levels/gui_time_view.h"

#include <cmath>
#include <cstdio>

#include "levels/finish_dedect.h"
#include "levels/gui_level_manager.h"
#include "levels/start_dedect.h"
#include "platform/engine/time.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"

namespace rl {

std::string GUITimeView::Format(float seconds) {
  const long tenths = seconds > 0 ? static_cast<long>(std::floor(seconds * 10.0f)) : 0;
  char text[32];
  // For 67.43 s, tenths is 674: 674 / 600 gives 1, 67 % 60 gives 07 and 674 % 10 gives 4.
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

void GUITimeView::OnEnable() {
  StartDedect::_OnStartLine.Add(this, &GUITimeView::StartDedect__OnStartLine);
  FinishDedect::_OnFinishLine.Add(this, &GUITimeView::FinishDedect__OnFinishLine);
  GUILevelManager::_OnPause.Add(this, &GUITimeView::GUILevelManager__OnPause);
  GUILevelManager::_OnContunie.Add(this, &GUITimeView::GUILevelManager__OnContunie);
}

void GUITimeView::OnDisable() {
  StartDedect::_OnStartLine.Remove(this, &GUITimeView::StartDedect__OnStartLine);
  FinishDedect::_OnFinishLine.Remove(this, &GUITimeView::FinishDedect__OnFinishLine);
  GUILevelManager::_OnPause.Remove(this, &GUITimeView::GUILevelManager__OnPause);
  GUILevelManager::_OnContunie.Remove(this, &GUITimeView::GUILevelManager__OnContunie);
}

// elapsed stays above zero after the finish, so a finished time is kept too.
void GUITimeView::StartDedect__OnStartLine() {
  // Crossing the start line again (driving back over it) does not reset the run.
  if (running || elapsed > 0) return;
  running = true;
}

void GUITimeView::Start() {
  // The title must be set first, because Show rewrites the label only when the tenth changes.
  title_ = Localization::Get("TIME");
  Show();
}

void GUITimeView::Update() {
  if (running && !paused) elapsed += Time::deltaTime();
  Show();
}

void GUITimeView::Show() {
  const int tenths = static_cast<int>(std::floor(std::max(elapsed, 0.0f) * 10.0f));
  if (tenths == shown_tenths_) return;
  shown_tenths_ = tenths;
  if (UILabel* label = GetComponent<UILabel>()) label->text = title_ + " " + Format(elapsed);
}

}  // namespace rl
