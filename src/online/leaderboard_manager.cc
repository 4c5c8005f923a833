/*
 * Reports a run's score to the Android game service under its map's board id; on another platform,
 * or with no service found, the score is dropped. Also names the boards where a smaller score
 * ranks higher.
 */
#include "online/leaderboard_manager.h"

#include "platform/services/game_services.h"

namespace rl {
namespace {

void Send(const std::string& board, int64_t score) {
  GameServices* kit = GameServices::Find();
  if (!GameServices::isAndroid() || !kit) return;
  // The completion callback does nothing, so no caller learns how the report ended.
  kit->ReportScore(board, score, [](const std::string&) {});
}

}  // namespace

void LeaderboardManager::RankFastestFirst(GameServicesSettings& settings) {
  for (const std::string* board :
       {&LD_Forest_Map_01, &LD_Forest_Map_02, &LD_Forest_Map_03, &LD_Forest_Map_04})
    settings.smaller_is_better.insert(*board);
}

void LeaderboardManager::Send_Forest_Map_01(int64_t score) {
  Send(LD_Forest_Map_01, score);
}
void LeaderboardManager::Send_Forest_Map_02(int64_t score) {
  Send(LD_Forest_Map_02, score);
}
void LeaderboardManager::Send_Forest_Map_03(int64_t score) {
  Send(LD_Forest_Map_03, score);
}
void LeaderboardManager::Send_Forest_Map_04(int64_t score) {
  Send(LD_Forest_Map_04, score);
}

}  // namespace rl
