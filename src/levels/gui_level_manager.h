#pragma once
// The flow of a challenge level, on the level's flow object next to its LevelCarLoader: pause and
// continue, the damage tally of the run, the finish with its reward and unlock, and the buttons
// of the end-of-level panel.
//
// Game events (raised on the main thread, only while someone listens):
//   _OnPause      the level is paused: vehicles hold their brakes and silence their rpm
//   _OnContunie   the level continues ("continue"; the spelling is the event's name)
//
// Start (once): level_damage = 0, DB = the GameDB on "DATABASE", then the three line and damage
// handlers subscribe. OnDisable removes them; enabling again does NOT subscribe again (Start
// does not run twice), so a manager switched off once stays deaf for the rest of the scene.
//
// Finish (FinishDedect._OnFinishLine), bonus = LevelCarLoader::currentCarLevelBonus (coins):
//   last level (SceneLoader::_levelNo == SceneLoader::MaxLevel): Challenge_Set(100), controls
//     and success panel hidden, FullyCompleted shown; no unlock, no coins.
//   otherwise: Challenge_Set(_levelNo) for levels up to 100; DB._SetLevel(_levelNo + 1) (never
//     lowers the stored level); controls hidden, success panel shown; damageLB = level_damage *
//     10; totalPoint = bonus - level_damage * 10 - level_recovery_cost (may be negative: a
//     battered run costs coins; each VehicleRecovery._OnRecover adds its cost in coins);
//     that total is added to the balance; the label on "succesPoint" (inside the success panel,
//     found once it shows) reads "+" + bonus.
// Without a database object the run still finishes on screen but books neither level nor coins,
// and says so in one log line. In a scene that is not challenge level _levelNo (the test
// course, which shares the flow for its pause panel) the finish only hides the controls, shows
// the success panel with damageLB, and books nothing.
//
// The pause key (escape, the phone's back key, the pad's Start) pauses in every frame it goes
// down until the finish; once the success or completed panel is up, Click_Pause does nothing
// (those panels leave by their own buttons), so a continue cannot bring the controls back.
// Main thread only.

#include <cstdint>

#include "core/game_event.h"
#include "core/handle.h"
#include "garage/game_db.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class GUILevelManager : public Behaviour {
 public:
  RL_COMPONENT(GUILevelManager)

  static constexpr int kCoinsPerDamage = 10;
  static constexpr int kLastChallengeReport = 100;  // levels above report nothing
  static constexpr const char* kBonusLabel = "succesPoint";

  static inline GameEvent<GUILevelManager> _OnPause{"GUILevelManager._OnPause"};
  static inline GameEvent<GUILevelManager> _OnContunie{"GUILevelManager._OnContunie"};

  Handle<GameObject> panelSuccess;    // shown at the finish
  Handle<GameObject> panelPause;      // shown while paused
  Handle<GameObject> panelControls;   // on-screen driving controls
  Handle<GameObject> panelButtons;    // in-level buttons (pause and the like)
  Handle<GameObject> FullyCompleted;  // shown when the last level is finished
  Handle<UILabel> damageLB;           // damage points x 10 at the finish
  Handle<UILabel> totalPoint;         // coins earned at the finish
  Handle<GameDB> DB;                  // replaced at Start by the GameDB on "DATABASE"
  int level_damage = 0;               // sum of this run's damage values, each rounded half-even
  int level_recovery_cost = 0;        // coins the run's vehicle recoveries cost
  bool finished = false;              // the finish line was crossed: no more pausing

  void Click_Pause();
  void Click_Contunie();
  void Click_Next();     // hides panelSuccess, SceneLoader::NextLevel()
  void Click_Restart();  // hides panelSuccess, SceneLoader::RestartLevel()
  void Click_Main();     // hides panelSuccess, SceneLoader::GoMain()

  void StartDedect__OnStartLine() {}  // the start line changes nothing in this mode
  void FinishDedect__OnFinishLine();
  void CarDamage__OnDamage(float damage);
  void VehicleRecovery__OnRecover(int coins);

  void Start() override;
  void Update() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<GUILevelManager>& t) {
    t.Field("panelSuccess", &GUILevelManager::panelSuccess)
        .Field("panelPause", &GUILevelManager::panelPause)
        .Field("panelControls", &GUILevelManager::panelControls)
        .Field("panelButtons", &GUILevelManager::panelButtons)
        .Field("FullyCompleted", &GUILevelManager::FullyCompleted)
        .Field("damageLB", &GUILevelManager::damageLB)
        .Field("totalPoint", &GUILevelManager::totalPoint)
        .Field("DB", &GUILevelManager::DB)
        .Field("level_damage", &GUILevelManager::level_damage, "damage points")
        .Field("level_recovery_cost", &GUILevelManager::level_recovery_cost, "coins")
        .Method("Click_Pause", &GUILevelManager::Click_Pause)
        .Method("Click_Contunie", &GUILevelManager::Click_Contunie)
        .Method("Click_Next", &GUILevelManager::Click_Next)
        .Method("Click_Restart", &GUILevelManager::Click_Restart)
        .Method("Click_Main", &GUILevelManager::Click_Main)
        .Method("StartDedect__OnStartLine", &GUILevelManager::StartDedect__OnStartLine)
        .Method("FinishDedect__OnFinishLine", &GUILevelManager::FinishDedect__OnFinishLine)
        .Method("CarDamage__OnDamage", &GUILevelManager::CarDamage__OnDamage);
  }

 private:
  void Subscribe();
  void Unsubscribe();
  int Bonus() const;
};

}  // namespace rl
