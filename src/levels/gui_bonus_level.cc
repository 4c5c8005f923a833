/*
 * Turns the success and failure events of a bonus run into panels, captions and coins. The flags
 * endBonus and gameover are shared by the outcome handlers and the pause: whichever outcome comes
 * first sets its flag, and the other then only hides the controls.
 */
#include "levels/gui_bonus_level.h"

#include "core/log.h"
#include "garage/game_db.h"
#include "levels/bonus_load.h"
#include "levels/dorse.h"
#include "levels/scene_loader.h"
#include "platform/engine/input.h"
#include "platform/ui/ui_handles.h"

namespace rl {

void GUIBonusLevel::OnEnable() {
  BonusLoad::_OnErrorBonus.Add(this, &GUIBonusLevel::BonusLoad__OnErrorBonus);
  Dorse::_OnSuccesBonus.Add(this, &GUIBonusLevel::Dorse__OnSuccesBonus);
}

void GUIBonusLevel::OnDisable() {
  BonusLoad::_OnErrorBonus.Remove(this, &GUIBonusLevel::BonusLoad__OnErrorBonus);
  Dorse::_OnSuccesBonus.Remove(this, &GUIBonusLevel::Dorse__OnSuccesBonus);
}

void GUIBonusLevel::Update() {
  if (Input::GetActionDown(InputAction::kPause)) ClickPause();
}

void GUIBonusLevel::Dorse__OnSuccesBonus() {
  Show(controlPanel, false);
  // Both flags are needed: gameover stops a late delivery from paying a failed run, endBonus stops
  // a repeat from paying twice.
  if (gameover || endBonus) return;
  endBonus = true;
  Show(endPanel, true);
  Show(errorText, false);
  Show(succecText, true);
  if (GameDB* db = GameDB::instance.get()) {
    db->_AddCoin(addCoin);
  } else {
    Log::Warning("GUIBonusLevel: no database; the bonus is not booked");
  }
}

void GUIBonusLevel::BonusLoad__OnErrorBonus() {
  Show(controlPanel, false);
  // A repeated failure passes this test, but it only sets the same flag and panels again.
  if (endBonus) return;
  gameover = true;
  Show(endPanel, true);
  Show(errorText, true);
  Show(succecText, false);
}

void GUIBonusLevel::ClickPause() {
  if (gameover || endBonus) return;  // the outcome panel is up: continuing would bring controls
  Show(buttonsPanel, false);
  Show(controlPanel, false);
  Show(pausePanel, true);
}

void GUIBonusLevel::ClickContunie() {
  Show(buttonsPanel, true);
  Show(controlPanel, true);
  Show(pausePanel, false);
}

void GUIBonusLevel::ClickGoMain() {
  SceneLoader::GoMain();
}

void GUIBonusLevel::GoExit() {
  SceneLoader::GoMain();
}

}  // namespace rl
