#pragma once
// The main menu's leaderboard panel: one button per racecourse board, each opening the service's
// view of that board for the current day. The buttons work on every platform and ask nothing of
// the sign-in; the menu signs the player in before it opens the panel.
//
// LeaderboardGUI::instance names the panel made last; callers stay quiet when a scene has none.

#include "core/handle.h"
#include "core/singleton.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class LeaderboardGUI : public Behaviour {
 public:
  RL_COMPONENT(LeaderboardGUI)

  Handle<GameObject> panel;  // the leaderboard panel

  static inline Instance<LeaderboardGUI> instance;

  void Awake() override { instance.Register(this); }
  void OnDestroy() override { instance.Unregister(this); }

  void OpenLeaderBoardGUI();  // shows panel
  void ClosePanel();          // hides panel; the panel's close button
  void Open_LD_Forest_Map_01();
  void Open_LD_Forest_Map_02();
  void Open_LD_Forest_Map_03();
  void Open_LD_Forest_Map_04();

  static void Reflect(TypeBuilder<LeaderboardGUI>& t) {
    t.Field("panel", &LeaderboardGUI::panel)
        .Method("OpenLeaderBoardGUI", &LeaderboardGUI::OpenLeaderBoardGUI)
        .Method("ClosePanel", &LeaderboardGUI::ClosePanel)
        .Method("Open_LD_Forest_Map_01", &LeaderboardGUI::Open_LD_Forest_Map_01)
        .Method("Open_LD_Forest_Map_02", &LeaderboardGUI::Open_LD_Forest_Map_02)
        .Method("Open_LD_Forest_Map_03", &LeaderboardGUI::Open_LD_Forest_Map_03)
        .Method("Open_LD_Forest_Map_04", &LeaderboardGUI::Open_LD_Forest_Map_04);
  }
};

}  // namespace rl
