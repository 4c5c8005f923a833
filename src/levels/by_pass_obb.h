#pragma once
// The start-up scene's loader: two seconds after the start "Main" loads asynchronously. The bar
// moves all the while, so the player sees the game coming rather than a bar standing still:
// it eases from 0 to kWaitShare over the two seconds, then fills the rest with the load's
// progress (0.9 of the rest once the file is read), and it never moves back.

#include <memory>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/ui_progress_bar.h"

namespace rl {

class ByPassOBB : public Behaviour {
 public:
  RL_COMPONENT(ByPassOBB)

  static constexpr float kWaitSeconds = 2.0f;  // game time before the load starts
  static constexpr float kWaitShare = 0.9f;    // of the bar, filled while waiting

  Handle<UIProgressBar> loadingBar;
  bool enLoadingBar = false;  // the load has started
  std::shared_ptr<AsyncOperation> asycSceneLoader;
  float waited = 0;  // s of game time since the start

  // The bar at `waited` seconds into the wait (0..kWaitShare, eased in and out) and, once the
  // load runs, at its progress (kWaitShare..1).
  static float WaitValue(float waited);
  static float LoadValue(float progress);

  void Start() override;  // bar to 0, InvokeStart after two seconds
  void InvokeStart();     // starts loading "Main"
  void Update() override;

  static void Reflect(TypeBuilder<ByPassOBB>& t) {
    t.Field("loadingBar", &ByPassOBB::loadingBar).Method("InvokeStart", &ByPassOBB::InvokeStart);
  }
};

}  // namespace rl
