#pragma once
// The one-time rating reward. While the preference "RTUS" is 0 the offer `rtusAddCoin` shows;
// its button opens the store page and pays 10000 coins, after which `rtusStatic` shows instead,
// for good. Nothing checks that a rating was given.
//
// The payment and its record reach GAME.db in one commit: the coins and the reserved entry
// kRewardEntry in the bought-items table ("paid"), so a game killed at any moment has either
// paid and recorded the reward or done neither. "RTUS" is written after that commit; a start
// that finds the entry but "RTUS" still 0 (killed in between) writes "RTUS" = 1 and pays
// nothing. Main thread.

#include <string>

#include "core/handle.h"
#include "online/store_page.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class GameDB;

class GUIRateUsToglePanel : public Behaviour {
 public:
  RL_COMPONENT(GUIRateUsToglePanel)

  static constexpr int kReward = 10000;
  static constexpr const char* kRewardEntry = "RTUS_REWARD";

  std::string packetName{StorePage::kPackageId};
  Handle<GameObject> rtusAddCoin;  // the offer, with its reward
  Handle<GameObject> rtusStatic;   // what replaces it once taken

  void Start() override;
  void ClickRtUsAddCoin();

  static void Reflect(TypeBuilder<GUIRateUsToglePanel>& t) {
    t.Field("packetName", &GUIRateUsToglePanel::packetName)
        .Field("rtusAddCoin", &GUIRateUsToglePanel::rtusAddCoin)
        .Field("rtusStatic", &GUIRateUsToglePanel::rtusStatic)
        .Method("ClickRtUsAddCoin", &GUIRateUsToglePanel::ClickRtUsAddCoin);
  }

 private:
  // "RTUS" is set, or the reward is on record (and "RTUS" is then set).
  bool Taken(GameDB* db);
  void ShowTaken(bool taken);
};

}  // namespace rl
