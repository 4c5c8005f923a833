/*
 * Opens and closes the leaderboard panel and passes each board button's id to the game-services
 * kit. Opening a board leaves the panel as it is.
 */
#include "online/leaderboard_gui.h"

#include <string>

#include "online/leaderboard_manager.h"
#include "platform/services/game_services.h"

namespace rl {
namespace {

// Does nothing when there is no kit.
void ShowBoard(const std::string& board) {
  if (GameServices* kit = GameServices::Find()) {
    kit->ShowLeaderboardView(board, LeaderboardTimeScope::kToday);
  }
}

}  // namespace

void LeaderboardGUI::OpenLeaderBoardGUI() {
  if (GameObject* p = panel.get()) p->SetActive(true);
}

void LeaderboardGUI::ClosePanel() {
  if (GameObject* p = panel.get()) p->SetActive(false);
}

// This and the three methods below differ only in the board id, and Reflect registers each by
// name.
void LeaderboardGUI::Open_LD_Forest_Map_01() {
  ShowBoard(LeaderboardManager::LD_Forest_Map_01);
}
void LeaderboardGUI::Open_LD_Forest_Map_02() {
  ShowBoard(LeaderboardManager::LD_Forest_Map_02);
}
void LeaderboardGUI::Open_LD_Forest_Map_03() {
  ShowBoard(LeaderboardManager::LD_Forest_Map_03);
}
void LeaderboardGUI::Open_LD_Forest_Map_04() {
  ShowBoard(LeaderboardManager::LD_Forest_Map_04);
}

}  // namespace rl
