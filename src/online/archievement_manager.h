#pragma once
// Achievement reports and the achievements view. Static only; no scene object. Reports go out
// only on Android with a signed-in player, are sent and forgotten, and log
// "ArchievementManager " + id when they do. Main thread.

#include <string>

namespace rl {

class ArchievementManager {
 public:
  // Achievement ids of the game service.
  static inline const std::string ForestMap01 = "ForestMap01";
  static inline const std::string ForestMap02 = "ForestMap02";
  static inline const std::string ForestMap03 = "ForestMap03";
  static inline const std::string ForestMap04 = "ForestMap04";
  static inline const std::string MissionMap01 = "MissionMap01";
  static inline const std::string MissionMap02 = "MissionMap02";
  static inline const std::string MissionMap03 = "MissionMap03";
  static inline const std::string CHALLENGE = "CHALLENGE";

  // Opening a racecourse or mission map completes its achievement (100 %). ForestMap01 logs
  // "Success Send" once the service confirms it.
  static void OpenedForest_Map01();
  static void OpenedForest_Map02();
  static void OpenedForest_Map03();
  static void OpenedForest_Map04();
  static void OpenedMission_Map01();
  static void OpenedMission_Map02();
  static void OpenedMission_Map03();
  // CHALLENGE stands at the highest finished level in percent: levelNo 1..100, complete at 100.
  static void Challenge_Set(double levelNo);

  // Android only: opens the service's achievements view.
  static void ShowAchievementsUI();
};

}  // namespace rl
