/*
 * Shows achievements or leaderboard scores as plain text in one shared panel. The kit's
 * _OnShowView event brings a request, the handler picks the title and builds the body from the
 * kit's current values, and then the panel opens. The text is a snapshot: it is rebuilt on the
 * next request, not while the panel stays open.
 */
#include "online/game_services_view.h"

#include <cmath>

#include "online/archievement_manager.h"
#include "online/leaderboard_best_view.h"
#include "platform/ui/localization.h"

namespace rl {

void GameServicesView::OnEnable() {
  GameServices::_OnShowView.Add(this, &GameServicesView::GameServices__OnShowView);
}

void GameServicesView::OnDisable() {
  GameServices::_OnShowView.Remove(this, &GameServicesView::GameServices__OnShowView);
}

void GameServicesView::Close() {
  if (GameObject* p = panel.get()) p->SetActive(false);
}

std::string GameServicesView::AchievementsText(const GameServices& kit) {
  std::string text;
  for (const std::string* id :
       {&ArchievementManager::ForestMap01, &ArchievementManager::ForestMap02,
        &ArchievementManager::ForestMap03, &ArchievementManager::ForestMap04,
        &ArchievementManager::MissionMap01, &ArchievementManager::MissionMap02,
        &ArchievementManager::MissionMap03, &ArchievementManager::CHALLENGE}) {
    const double percent = kit.AchievementProgress(*id);
    if (!text.empty()) text += '\n';
    // Rounding down keeps an unfinished achievement from reading as complete: 99.9 shows as 99%.
    text += Localization::Get("ACH_" + *id) + "  " +
            std::to_string(static_cast<int>(std::floor(percent))) + "%";
  }
  return text;
}

std::string GameServicesView::LeaderboardText(const GameServices& kit, const ViewRequest& request) {
  struct Period {
    LeaderboardTimeScope scope;
    const char* key;
  };
  static constexpr Period kPeriods[] = {{LeaderboardTimeScope::kToday, "BEST_TODAY"},
                                        {LeaderboardTimeScope::kWeek, "BEST_WEEK"},
                                        {LeaderboardTimeScope::kAllTime, "BEST_ALL_TIME"}};
  std::string text;
  // The order stays today, week, all time whatever was requested; request.scope only decides which
  // line gets the "> " mark.
  for (const Period& p : kPeriods) {
    if (!text.empty()) text += '\n';
    const std::string line = Localization::Get(p.key) + " " +
                             LeaderboardBestView::Format(kit.BestScore(request.board, p.scope));
    // The requested period leads, marked.
    text += p.scope == request.scope ? "> " + line : line;
  }
  return text;
}

void GameServicesView::GameServices__OnShowView(ViewRequest request) {
  const GameServices* kit = GameServices::Find();
  // Leaves the panel as it is, open or closed.
  if (!kit || request.view == ServicesView::kNone) return;
  // Every remaining view value other than kAchievements is treated as a leaderboard, with
  // request.board as both the title key and the board to read.
  const bool achievements = request.view == ServicesView::kAchievements;
  if (UILabel* t = title.get())
    t->text = Localization::Get(achievements ? std::string("ACHIEVEMENTS") : request.board);
  if (UILabel* b = body.get())
    b->text = achievements ? AchievementsText(*kit) : LeaderboardText(*kit, request);
  // Opened last, so the panel does not appear with the text of an earlier request.
  if (GameObject* p = panel.get()) p->SetActive(true);
}

}  // namespace rl
