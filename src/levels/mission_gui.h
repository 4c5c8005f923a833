#pragma once
// The flow of a mission map: it counts the missions still open, books each success's coins,
// shows a short success or failure panel per mission, ends the map with the result panel when
// none is left, and offers pause, restart and main menu. The newest one registers as
// MissionGUI::instance in Awake; the trailers (Dorse) call it through that.
//
// Start: total = missionCount; missionLB reads "MISSIONS : " (localised) and the count.
// On_MissionEndPanel(kit): successCount + 1, the success panel opens with kit's coins, the coins
//   are added to the balance at once (GameDB::instance, one write), totalbonus += them.
// On_MissionError(): errorCount + 1, the failure panel opens.
// CheckMissions(): missionCount - 1 and the label follows; when it drops below 1 the first time
//   (endgame false): _OnEndMissions (the vehicle brakes for good), controls and buttons hidden,
//   the result panel shown with total, successes, failures and coins; endgame = true.
// Pause (ClickPause, the pause key polled each frame: escape, back, the pad's Start) only swaps
// panels: pausePanel shown, controls and buttons hidden; ClickContunie undoes it. The vehicle is
// not told anything. Once the result panel is up (endgame) ClickPause does nothing.
//
// Game event (main thread, raised only while someone listens):
//   _OnEndMissions   every mission of the map is done: the vehicle brakes for good

#include "core/game_event.h"
#include "core/handle.h"
#include "core/singleton.h"
#include "levels/gui_panel_mission.h"
#include "levels/mission_kit.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class MissionGUI : public Behaviour {
 public:
  RL_COMPONENT(MissionGUI)

  static constexpr const char* kCounterKey = "MISSIONS_LEFT";  // "MISSIONS : "

  static inline GameEvent<MissionGUI> _OnEndMissions{"MissionGUI._OnEndMissions"};
  static inline Instance<MissionGUI> instance;

  Handle<GUIPanel_MissionSuccess> missionEndPanel;
  Handle<GUIPanel_MissionError> missionErrorPanel;
  Handle<GameObject> controlPanel;
  Handle<GameObject> pausePanel;
  Handle<GameObject> buttonsPanel;
  Handle<UILabel> missionLB;  // open-missions counter
  int missionCount = 0;       // missions still open; the scene sets the map's number
  Handle<GUIPanel_MissionResult> _GUIPanel_MissionResult;
  int total = 0;
  int successCount = 0;
  int errorCount = 0;
  bool endgame = false;
  int totalbonus = 0;  // coins earned on this map

  void On_MissionEndPanel(MissionKit* missionKit);
  void On_MissionError();
  void CheckMissions();

  void ClickPause();
  void ClickContunie();
  void ClickRestart();
  void ClickMain();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<MissionGUI>& t) {
    t.Field("missionEndPanel", &MissionGUI::missionEndPanel)
        .Field("missionErrorPanel", &MissionGUI::missionErrorPanel)
        .Field("controlPanel", &MissionGUI::controlPanel)
        .Field("pausePanel", &MissionGUI::pausePanel)
        .Field("buttonsPanel", &MissionGUI::buttonsPanel)
        .Field("missionLB", &MissionGUI::missionLB)
        .Field("missionCount", &MissionGUI::missionCount)
        .Field("_GUIPanel_MissionResult", &MissionGUI::_GUIPanel_MissionResult)
        .Field("total", &MissionGUI::total)
        .Field("successCount", &MissionGUI::successCount)
        .Field("errorCount", &MissionGUI::errorCount)
        .Field("endgame", &MissionGUI::endgame)
        .Field("totalbonus", &MissionGUI::totalbonus, "coins")
        .Method("ClickPause", &MissionGUI::ClickPause)
        .Method("ClickContunie", &MissionGUI::ClickContunie)
        .Method("ClickRestart", &MissionGUI::ClickRestart)
        .Method("ClickMain", &MissionGUI::ClickMain);
  }

 private:
  void ShowCount();
};

}  // namespace rl
