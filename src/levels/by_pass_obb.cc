#include "levels/by_pass_obb.h"

#include "levels/scene_loader.h"

namespace rl {

void ByPassOBB::Start() {
  if (UIProgressBar* bar = loadingBar.get()) bar->set_value(kWaitingValue);
  Invoke("InvokeStart", kWaitSeconds);
}

void ByPassOBB::InvokeStart() {
  asycSceneLoader = SceneManager::LoadSceneAsync(SceneLoader::kMainScene);
  enLoadingBar = true;
}

void ByPassOBB::Update() {
  if (!enLoadingBar || !asycSceneLoader) return;
  if (UIProgressBar* bar = loadingBar.get()) bar->set_value(asycSceneLoader->progress());
}

}  // namespace rl
