/*
 * Start and the coin event both end in CoinDB__OnRefreshCoin, which formats the balance and writes
 * it to the label.
 */
#include "garage/gui_coin_label.h"

#include "core/number_format.h"
#include "garage/game_db.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"

namespace rl {

std::string GUICoinLabel::Format(int coins) {
  return FormatGrouped(static_cast<std::int64_t>(coins), Localization::Get("GROUP_SEPARATOR"));
}

// The flag keeps a later enable from adding the handler again, since disabling does not remove it.
void GUICoinLabel::OnEnable() {
  if (subscribed_) return;
  subscribed_ = true;
  GameDB::_OnRefreshCoin.Add(this, &GUICoinLabel::CoinDB__OnRefreshCoin);
}

// Fetches the balance that was set before this label subscribed; without an engine, database
// object or GameDB the label keeps its text.
void GUICoinLabel::Start() {
  Engine* engine = Engine::Current();
  GameObject* database = engine ? engine->Find("DATABASE") : nullptr;
  GameDB* db = database ? database->GetComponent<GameDB>() : nullptr;
  if (db) CoinDB__OnRefreshCoin(db->_GetCoin());
}

void GUICoinLabel::OnDestroy() {
  if (subscribed_) GameDB::_OnRefreshCoin.Remove(this, &GUICoinLabel::CoinDB__OnRefreshCoin);
  subscribed_ = false;
}

void GUICoinLabel::CoinDB__OnRefreshCoin(int Coin) {
  if (UILabel* label = GetComponent<UILabel>()) label->text = Format(Coin);
}

}  // namespace rl
