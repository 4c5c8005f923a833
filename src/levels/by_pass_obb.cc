/*
 * Delays the main scene's load and drives one progress bar through both the wait and the load.
 */
#include "levels/by_pass_obb.h"

#include <algorithm>

#include "core/mathf.h"
#include "levels/scene_loader.h"
#include "platform/engine/time.h"

namespace rl {

float ByPassOBB::WaitValue(float waited) {
  const float k = mathf::Clamp01(waited / kWaitSeconds);
  // Smoothstep: at 1 s, k is 0.5 and the bar stands at 0.9 * 0.25 * 2 = 0.45.
  return kWaitShare * k * k * (3 - 2 * k);
}

float ByPassOBB::LoadValue(float progress) {
  // A progress of 0.9 gives 0.9 + 0.1 * 0.9 = 0.99.
  return kWaitShare + (1 - kWaitShare) * mathf::Clamp01(progress);
}

void ByPassOBB::Start() {
  waited = 0;
  if (UIProgressBar* bar = loadingBar.get()) bar->set_value(0);
  Invoke("InvokeStart", kWaitSeconds);
}

void ByPassOBB::InvokeStart() {
  asycSceneLoader = SceneManager::LoadSceneAsync(SceneLoader::kMainScene);
  enLoadingBar = true;
}

void ByPassOBB::Update() {
  waited += Time::deltaTime();
  UIProgressBar* bar = loadingBar.get();
  if (!bar) return;
  const float target =
      enLoadingBar && asycSceneLoader ? LoadValue(asycSceneLoader->progress()) : WaitValue(waited);
  // Taking the larger value hides a step back where the two formulas meet.
  bar->set_value(std::max(bar->value, target));
}

}  // namespace rl
