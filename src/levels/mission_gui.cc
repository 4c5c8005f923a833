/*
 * Keeps a mission map's tally and swaps its panels. Outcome calls update the success, failure and
 * coin totals, while CheckMissions separately lowers the open count, so an outcome has to be
 * recorded before the final CheckMissions for the result panel to include it.
 */
#include "levels/mission_gui.h"

#include "core/log.h"
#include "garage/game_db.h"
#include "levels/scene_loader.h"
#include "platform/engine/input.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_handles.h"

namespace rl {

void MissionGUI::Awake() {
  instance.Register(this);
}

void MissionGUI::OnDestroy() {
  instance.Unregister(this);
}

void MissionGUI::Start() {
  // Keeps the starting number for the result panel, because missionCount itself falls as missions
  // close.
  total = missionCount;
  ShowCount();
}

void MissionGUI::Update() {
  if (Input::GetActionDown(InputAction::kPause)) ClickPause();
}

void MissionGUI::ShowCount() {
  if (UILabel* label = missionLB.get())
    label->text = Localization::Get(kCounterKey) + std::to_string(missionCount);
}

void MissionGUI::On_MissionEndPanel(MissionKit* missionKit) {
  if (!missionKit) return;
  ++successCount;
  if (GUIPanel_MissionSuccess* panel = missionEndPanel.get()) panel->OpenPanel(missionKit);
  if (GameDB* db = GameDB::instance.get()) {
    db->_AddCoin(missionKit->successCoin);
  } else {
    Log::Warning("MissionGUI: no database; the mission's coins are not booked");
  }
  // Added outside the database branch, so the map's total includes the reward even when no balance
  // was updated.
  totalbonus += missionKit->successCoin;
}

void MissionGUI::On_MissionError() {
  ++errorCount;
  if (GUIPanel_MissionError* panel = missionErrorPanel.get()) panel->OpenPanel();
}

void MissionGUI::CheckMissions() {
  --missionCount;
  ShowCount();
  // With three missions the count goes 2, 1, 0 and only the third call passes; later calls still
  // lower the counter but stop here on endgame.
  if (missionCount >= 1 || endgame) return;
  if (_OnEndMissions.HasSubscribers()) _OnEndMissions.Raise();
  Show(controlPanel, false);
  Show(buttonsPanel, false);
  if (GUIPanel_MissionResult* result = _GUIPanel_MissionResult.get()) {
    result->gameObject()->SetActive(true);
    result->EndMission(total, successCount, errorCount, totalbonus);
  }
  endgame = true;
}

void MissionGUI::ClickPause() {
  if (endgame) return;  // the result panel is up: continuing would bring the controls back
  Show(pausePanel, true);
  Show(controlPanel, false);
  Show(buttonsPanel, false);
}

void MissionGUI::ClickContunie() {
  Show(pausePanel, false);
  Show(controlPanel, true);
  Show(buttonsPanel, true);
}

void MissionGUI::ClickRestart() {
  SceneLoader::RestartLevel();
}

void MissionGUI::ClickMain() {
  SceneLoader::GoMain();
}

}  // namespace rl
