/*
 * Flips the window between full screen and windowed on F11, keeps vSync as it was and stores the
 * new state as 1 or 0.
 */
#include "util/fullscreen_key.h"

#include "garage/preference_keys.h"
#include "platform/engine/application.h"
#include "platform/engine/input.h"

namespace rl {

bool FullscreenKey::Toggle() {
  const bool on = !Application::fullScreen();
  Application::SetWindowMode(on, Application::vSync());
  PreferenceKeys::FULLSCREEN.Set(on ? 1 : 0);
  return on;
}

void FullscreenKey::AfterLateUpdate() {
  if (Input::GetKeyDown(KeyCode::kF11)) Toggle();
}

}  // namespace rl
