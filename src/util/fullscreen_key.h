#pragma once
// F11 (and Alt+Return, which the SDL input sends as F11) switches the window between desktop
// fullscreen and windowed in every scene, the same way the settings page's switch does: both go
// through Toggle, so the choice is kept in "FULLSCREEN" for the next start and the page's mark
// follows it. An engine system; the application adds it.

#include "platform/engine/engine_system.h"

namespace rl {

class FullscreenKey : public EngineSystem {
 public:
  // Flips the window mode (Application::SetWindowMode, vsync kept) and stores the new choice.
  // Returns the new fullscreen state.
  static bool Toggle();

  void AfterLateUpdate() override;
};

}  // namespace rl
