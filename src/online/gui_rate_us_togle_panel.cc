/*
 * Shows the offer or its replacement and pays the reward on a click. Start and the click both ask
 * Taken, which also repairs the preference from the database record.
 */
#include "online/gui_rate_us_togle_panel.h"

#include "core/log.h"
#include "core/mathf.h"
#include "garage/game_db.h"
#include "garage/preference_keys.h"

namespace rl {

bool GUIRateUsToglePanel::Taken(GameDB* db) {
  if (PreferenceKeys::RTUS.Get() != 0) return true;
  // Without a database the record cannot be read, so the reward counts as not taken.
  if (!db || !db->_isPurchaseScene(kRewardEntry)) return false;
  PreferenceKeys::RTUS.Set(1);
  return true;
}

void GUIRateUsToglePanel::ShowTaken(bool taken) {
  if (GameObject* s = rtusStatic.get()) s->SetActive(taken);
  if (GameObject* a = rtusAddCoin.get()) a->SetActive(!taken);
}

void GUIRateUsToglePanel::Start() {
  ShowTaken(Taken(GameDB::instance.get()));
}

void GUIRateUsToglePanel::ClickRtUsAddCoin() {
  StorePage::Open(packetName);
  GameDB* db = GameDB::instance.get();
  // Asked again at the click, because the state may have changed since Start drew the panel.
  if (Taken(db)) {
    ShowTaken(true);
    return;
  }
  if (!db) {
    Log::Warning("Rating reward: no game database; nothing paid");
    return;
  }
  bool paid = false;
  {
    GameDB::Batch batch(*db);
    db->_SetCoin(mathf::SaturateToInt(int64_t{db->_GetCoin()} + kReward));
    db->_PurchaseScene(kRewardEntry);
    // Both writes above belong to this commit; paid stays false unless it succeeds.
    paid = batch.Commit();
  }
  if (!paid) return;  // rolled back: the offer stays
  Log::Info("Rating reward paid: " + std::to_string(kReward));
  PreferenceKeys::RTUS.Set(1);
  ShowTaken(true);
}

}  // namespace rl
