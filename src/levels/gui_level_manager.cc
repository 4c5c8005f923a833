/*
 * Keeps the tally of one run and settles it at the finish line. Damage and recovery events add to
 * level_damage and level_recovery_cost; the finish handler reads both, takes the bonus from the
 * LevelCarLoader, and ends in one of three ways: a panel only for a scene outside the series, the
 * completed panel for the last level, or a booking and the success panel. Start has to run first,
 * since it prepares the tally, the database handle and the subscriptions.
 */
#include "levels/gui_level_manager.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/mathf.h"
#include "levels/finish_dedect.h"
#include "levels/scene_loader.h"
#include "levels/start_dedect.h"
#include "online/archievement_manager.h"
#include "platform/engine/input.h"
#include "platform/ui/ui_handles.h"
#include "vehicle/car_damage.h"
#include "vehicle/level_car_loader.h"
#include "vehicle/vehicle_recovery.h"

namespace rl {

void GUILevelManager::Start() {
  level_damage = 0;
  level_recovery_cost = 0;
  GameObject* database = GameObject::Find("DATABASE");
  DB = database ? database->GetComponent<GameDB>() : nullptr;
  // Comes last, so the tally is zeroed and DB looked up before a handler can use them.
  Subscribe();
}

void GUILevelManager::OnDisable() {
  Unsubscribe();
}

void GUILevelManager::Subscribe() {
  StartDedect::_OnStartLine.Add(this, &GUILevelManager::StartDedect__OnStartLine);
  FinishDedect::_OnFinishLine.Add(this, &GUILevelManager::FinishDedect__OnFinishLine);
  CarDamage::_OnDamage.Add(this, &GUILevelManager::CarDamage__OnDamage);
  VehicleRecovery::_OnRecover.Add(this, &GUILevelManager::VehicleRecovery__OnRecover);
}

// Has to name the same handlers as Subscribe(); one left out would stay registered after the
// manager is disabled.
void GUILevelManager::Unsubscribe() {
  StartDedect::_OnStartLine.Remove(this, &GUILevelManager::StartDedect__OnStartLine);
  FinishDedect::_OnFinishLine.Remove(this, &GUILevelManager::FinishDedect__OnFinishLine);
  CarDamage::_OnDamage.Remove(this, &GUILevelManager::CarDamage__OnDamage);
  VehicleRecovery::_OnRecover.Remove(this, &GUILevelManager::VehicleRecovery__OnRecover);
}

void GUILevelManager::Update() {
  if (Input::GetActionDown(InputAction::kPause)) Click_Pause();
}

void GUILevelManager::CarDamage__OnDamage(float damage) {
  // The sum is made in 64 bits and then clamped, so a huge tally stops at the int limit instead of
  // wrapping. With 7 so far, damage 2.5 rounds to 2 and gives 9.
  level_damage = mathf::SaturateToInt(int64_t{level_damage} + mathf::RoundToInt(damage));
}

void GUILevelManager::VehicleRecovery__OnRecover(int coins) {
  level_recovery_cost = mathf::SaturateToInt(int64_t{level_recovery_cost} + coins);
}

int GUILevelManager::Bonus() const {
  if (const LevelCarLoader* loader = GetComponent<LevelCarLoader>())
    return loader->currentCarLevelBonus;
  Log::Warning("GUILevelManager on " + gameObject()->Path() +
               " has no LevelCarLoader: the level pays no bonus");
  return 0;
}

namespace {

// The line is put together on the stack, so crossing the test course's finish allocates nothing
// while the car still runs; a name too long for it falls back to a string.
void LogNotAChallenge(std::string_view scene) {
  constexpr std::string_view kHead = "GUILevelManager: ";
  constexpr std::string_view kTail =
      " is not a challenge level; the finish books no level and no coins";
  char line[256];
  // Head and tail take 17 + 65 = 82 characters, so scene names of up to 174 fit the buffer.
  if (kHead.size() + scene.size() + kTail.size() > sizeof line) {
    Log::Info(std::string(kHead) + std::string(scene) + std::string(kTail));
    return;
  }
  // Each copy returns where the next piece starts. No terminator is written; the view's length
  // marks the end.
  char* end = std::copy(kHead.begin(), kHead.end(), line);
  end = std::copy(scene.begin(), scene.end(), end);
  end = std::copy(kTail.begin(), kTail.end(), end);
  Log::Info(std::string_view(line, static_cast<size_t>(end - line)));
}

}  // namespace

void GUILevelManager::FinishDedect__OnFinishLine() {
  // Set ahead of the branches, so pausing is blocked whichever way the finish ends.
  finished = true;
  const int bonus = Bonus();
  const int levelNo = SceneLoader::_levelNo;

  if (SceneManager::GetActiveScene().name != SceneLoader::LevelSceneName(levelNo)) {
    // A course outside the challenge series (the test course): the run ends on screen with
    // its damage, and books nothing for whichever level was opened last.
    Show(panelControls, false);
    Show(panelSuccess, true);
    SetText(damageLB, std::to_string(int64_t{level_damage} * kCoinsPerDamage));
    LogNotAChallenge(SceneManager::GetActiveScene().name);
    return;
  }

  // Returns before the booking, because _SetLevel(levelNo + 1) would unlock a level beyond
  // MaxLevel.
  if (levelNo == SceneLoader::MaxLevel) {
    ArchievementManager::Challenge_Set(kLastChallengeReport);
    Show(panelControls, false);
    Show(panelSuccess, false);
    Show(FullyCompleted, true);
    return;
  }
  if (levelNo <= kLastChallengeReport) ArchievementManager::Challenge_Set(levelNo);

  // Widened before multiplying, since a tally near the int limit times 10 would overflow an int.
  const int64_t penalty = int64_t{level_damage} * kCoinsPerDamage;
  // Bonus 500, damage 12 and recoveries 50 give 500 - 120 - 50 = 330; damage 60 gives 500 - 600 -
  // 50 = -150.
  const int total = mathf::SaturateToInt(int64_t{bonus} - penalty - level_recovery_cost);
  if (GameDB* db = DB.get()) {
    // The unlock and the reward are one booking: a run killed between them must not keep one.
    GameDB::Batch booking(*db);
    db->_SetLevel(levelNo + 1);
    // The total goes on unchanged, negative included; _AddCoin saturates instead of wrapping.
    db->_AddCoin(total);
    booking.Commit();
  } else {
    Log::Warning("GUILevelManager: no GameDB on \"DATABASE\", level " + std::to_string(levelNo) +
                 " finished without unlocking or paying");
  }

  Show(panelControls, false);
  Show(panelSuccess, true);
  SetText(damageLB, std::to_string(penalty));
  SetText(totalPoint, std::to_string(total));

  // Keep this lookup after the success panel is shown, because the label sits inside that panel.
  // If it is not found, the bonus text is skipped without a log line.
  if (GameObject* point = GameObject::Find(kBonusLabel)) {
    if (UILabel* label = point->GetComponent<UILabel>()) label->text = "+" + std::to_string(bonus);
  }
}

void GUILevelManager::Click_Pause() {
  if (finished) return;
  // Nothing here stops time; the vehicles hold still because they listen to this event.
  _OnPause.Raise();
  Show(panelControls, false);
  Show(panelButtons, false);
  Show(panelPause, true);
}

void GUILevelManager::Click_Contunie() {
  _OnContunie.Raise();
  Show(panelControls, true);
  Show(panelButtons, true);
  Show(panelPause, false);
}

// None of the leaving buttons books anything: after the finish the booking is already done, and
// leaving earlier drops the tally.
void GUILevelManager::Click_Next() {
  Show(panelSuccess, false);
  SceneLoader::NextLevel();
}

void GUILevelManager::Click_Restart() {
  Show(panelSuccess, false);
  SceneLoader::RestartLevel();
}

void GUILevelManager::Click_Main() {
  Show(panelSuccess, false);
  SceneLoader::GoMain();
}

}  // namespace rl
