#pragma once
// The game service's own views, drawn by the game: the kit asks for them (_OnShowView) and this
// panel shows the achievements with the player's progress on each, or one leaderboard's best
// scores of the requested period and the two others. The achievement and board names are
// localised under "ACH_" + the achievement id and under the board id ("ACH_ForestMap01",
// "LD_Forest_Map_01"). Close hides the panel.
// Main thread only.

#include <string>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/services/game_services.h"
#include "platform/ui/ui_label.h"

namespace rl {

class GameServicesView : public Behaviour {
 public:
  RL_COMPONENT(GameServicesView)

  Handle<GameObject> panel;
  Handle<UILabel> title;
  Handle<UILabel> body;

  void OnEnable() override;
  void OnDisable() override;
  void Close();
  void GameServices__OnShowView(ViewRequest request);

  // The texts the view shows for a request, from the kit's store.
  static std::string AchievementsText(const GameServices& kit);
  static std::string LeaderboardText(const GameServices& kit, const ViewRequest& request);

  static void Reflect(TypeBuilder<GameServicesView>& t) {
    t.Field("panel", &GameServicesView::panel)
        .Field("title", &GameServicesView::title)
        .Field("body", &GameServicesView::body)
        .Method("Close", &GameServicesView::Close);
  }
};

}  // namespace rl
