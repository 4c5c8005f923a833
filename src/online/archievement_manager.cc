#include "online/archievement_manager.h"

#include "core/log.h"
#include "platform/services/game_services.h"

namespace rl {
namespace {

void Report(
    const std::string& id, double percent,
    GameServices::ErrorCallback done = [](const std::string&) {}) {
  GameServices* kit = GameServices::Find();
  if (!GameServices::isAndroid() || !kit || !kit->IsSignedIn()) return;
  Log::Info("ArchievementManager " + id);
  kit->ReportAchievementProgress(id, percent, std::move(done));
}

}  // namespace

void ArchievementManager::OpenedForest_Map01() {
  Report(ForestMap01, 100, [](const std::string& error) {
    if (error.empty()) Log::Info("Success Send");
  });
}
void ArchievementManager::OpenedForest_Map02() {
  Report(ForestMap02, 100);
}
void ArchievementManager::OpenedForest_Map03() {
  Report(ForestMap03, 100);
}
void ArchievementManager::OpenedForest_Map04() {
  Report(ForestMap04, 100);
}
void ArchievementManager::OpenedMission_Map01() {
  Report(MissionMap01, 100);
}
void ArchievementManager::OpenedMission_Map02() {
  Report(MissionMap02, 100);
}
void ArchievementManager::OpenedMission_Map03() {
  Report(MissionMap03, 100);
}

void ArchievementManager::Challenge_Set(double levelNo) {
  // levelNo / 100 * 100 is the level number itself. Working it out in floating point would land
  // one step under it for some levels (29 gives 28.999999999999996), so the number goes as is.
  Report(CHALLENGE, levelNo);
}

void ArchievementManager::ShowAchievementsUI() {
  GameServices* kit = GameServices::Find();
  if (GameServices::isAndroid() && kit) kit->ShowAchievementsView();
}

}  // namespace rl
