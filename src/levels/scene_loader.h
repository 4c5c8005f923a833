#pragma once
// Every scene change of the game. Any code requests one through the static operations; the
// request is only recorded, and the SceneLoader of the current scene carries it out in its next
// Update: it shows its loading overlay, starts the asynchronous load (the new scene replaces
// this one) and follows the load's progress on its bar. A request made in a scene without a
// SceneLoader waits for the first scene that has one. Requests are one-shot: the flags clear in
// the frame the load starts.
//
// The music switches at request time (OpenLevelName / OpenLavel: gameplay track; GoMain:
// main-menu track) through the MusicManager on "DATABASE"; without that object there is no
// music to switch and the request goes on regardless.
//
// Scene names: challenge level n is "T1_" + n with at least two digits (T1_07, T1_10, T1_123);
// the main menu is "Main". Main thread only; the static state belongs to the run (RunState).

#include <memory>
#include <string>
#include <string_view>

#include "core/handle.h"
#include "levels/run_state.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/system_field.h"
#include "platform/ui/ui_progress_bar.h"

namespace rl {

class SceneLoader : public Behaviour {
 public:
  RL_COMPONENT(SceneLoader)

  static constexpr const char* kMainScene = "Main";

  // The run's state (RunState); each field reads and writes the current engine's.
  static inline SystemField<RunState, int, &RunState::level_no> _levelNo;      // level opened last
  static inline SystemField<RunState, bool, &RunState::open_level> openlevel;  // pending: _levelNo
  // Vehicle template the driving scenes spawn ("Jeep_03" until the garage chooses).
  static inline SystemField<RunState, std::string, &RunState::active_car> active_car;
  static inline SystemField<RunState, bool, &RunState::go_main> gomain;  // pending: "Main"
  static inline SystemField<RunState, bool, &RunState::open_level_name> openlevelname;
  static inline SystemField<RunState, std::string, &RunState::scene_name> scenename;
  static constexpr int MaxLevel = 250;  // number of the last challenge level

  Handle<GameObject> loaderParent;            // loading overlay, inactive until a load starts
  Handle<UIProgressBar> progressBar;          // shows the load's progress, 0..1
  std::shared_ptr<AsyncOperation> asyLoader;  // the load in flight
  bool enPbar = false;  // a load started in this scene: the bar follows it every frame

  static void OpenLevelName(const std::string& name);
  static void OpenLavel(int levelNo);
  // Reopens the active scene by name; no music change, _levelNo unchanged.
  static void RestartLevel();
  // _levelNo + 1, or "Main" after the last level; no music change.
  static void NextLevel();
  static void GoMain();
  static std::string LevelSceneName(int levelNo);
  // The number of a challenge level's scene ("T1_07" -> 7, 1..MaxLevel); 0 for any other name.
  static int LevelNumberOf(std::string_view scene);

  void Update() override;

  static void Reflect(TypeBuilder<SceneLoader>& t) {
    t.Field("loaderParent", &SceneLoader::loaderParent)
        .Field("progressBar", &SceneLoader::progressBar);
  }

 private:
  void StartLoad(const std::string& scene);
  void ShowProgress();
};

}  // namespace rl
