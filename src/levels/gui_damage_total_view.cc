/*
 * Polls the run's tally each frame, converts it to points with the owning flow's own factor and
 * touches the label only on a change.
 */
#include "levels/gui_damage_total_view.h"

#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"

namespace rl {

void GUIDamageTotalView::Start() {
  title_ = Localization::Get("DAMAGE");
  Update();  // a reading from the first frame drawn
}

void GUIDamageTotalView::Update() {
  long long points = 0;
  if (const GUILevelManager* flow = manager.get()) {
    points = static_cast<long long>(flow->level_damage) * GUILevelManager::kCoinsPerDamage;
  } else if (const RacecourseMode* run = racecourse.get()) {
    points = static_cast<long long>(run->carDamage) * RacecourseMode::kCoinsPerDamage;
  }
  // shown_ starts at -1, so a first reading of 0 is still written.
  if (points == shown_) return;
  shown_ = points;
  if (UILabel* label = GetComponent<UILabel>()) label->text = title_ + " " + std::to_string(points);
}

}  // namespace rl
