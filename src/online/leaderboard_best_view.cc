/*
 * Polls the kit's store every frame and rewrites a row's label only when its best differs from the
 * one kept in shown_ under the same index.
 */
#include "online/leaderboard_best_view.h"

#include "platform/services/game_services.h"
#include "platform/ui/localization.h"

namespace rl {

std::string LeaderboardBestView::Format(std::optional<int64_t> score) {
  if (!score) return "-";
  std::string text = Localization::Get("RACE_SECONDS");
  const size_t mark = text.find("{0}");
  // Integer division drops the tenths: 749 gives 74.
  const std::string seconds = std::to_string(*score / 10);
  // A translation without "{0}" gives the bare number; 3 is the mark's length.
  return mark == std::string::npos ? seconds : text.replace(mark, 3, seconds);
}

void LeaderboardBestView::Update() {
  const GameServices* kit = GameServices::Find();
  struct Row {
    LeaderboardTimeScope scope;
    const char* key;
    const Handle<UILabel>* label;
  };
  const std::array<Row, 3> rows{{{LeaderboardTimeScope::kToday, "BEST_TODAY", &todayLB},
                                 {LeaderboardTimeScope::kWeek, "BEST_WEEK", &weekLB},
                                 {LeaderboardTimeScope::kAllTime, "BEST_ALL_TIME", &allTimeLB}}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::optional<int64_t> best =
        kit ? kit->BestScore(board, rows[i].scope) : std::optional<int64_t>{};
    // The outer optional is empty until the first pass, so a row without a score still gets its
    // "-" drawn once.
    if (shown_[i] && *shown_[i] == best) continue;
    shown_[i] = best;
    if (UILabel* label = rows[i].label->get())
      label->text = Localization::Get(rows[i].key) + " " + Format(best);
  }
}

}  // namespace rl
