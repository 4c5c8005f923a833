#pragma once
// The start-up scene's loader: the bar stands at 0.1 for two seconds, then "Main" loads
// asynchronously and the bar follows the load.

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
  static constexpr float kWaitingValue = 0.1f;

  Handle<UIProgressBar> loadingBar;
  bool enLoadingBar = false;  // the load has started
  std::shared_ptr<AsyncOperation> asycSceneLoader;

  void Start() override;  // bar to 0.1, InvokeStart after two seconds
  void InvokeStart();     // starts loading "Main"
  void Update() override;

  static void Reflect(TypeBuilder<ByPassOBB>& t) {
    t.Field("loadingBar", &ByPassOBB::loadingBar).Method("InvokeStart", &ByPassOBB::InvokeStart);
  }
};

}  // namespace rl
