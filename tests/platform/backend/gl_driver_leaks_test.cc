// The system's GL driver (Mesa, LLVM) makes a few allocations once per process and keeps
// them in its own globals; when SDL stops its video it unloads the driver, and the leak
// checker of a sanitizer build then finds those blocks unreferenced and blames this program.
// One small offscreen window opened before any test and never closed keeps SDL's video, and
// so the driver, loaded until the process has exited, as in a real run of the game.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "platform/backend/sdl/sdl_window.h"

namespace rl {
namespace {

class KeepGlDriverLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions options;
    options.width = 16;
    options.height = 16;
    options.offscreen = true;
    std::string error;
    // Not even static destruction may close it: the leak check runs after that. The window
    // stays reachable from this static, so it is not reported itself.
    static SdlWindow* const kept = SdlWindow::Open(options, &error).release();
    (void)kept;  // none without EGL: the tests skip themselves
  }
};

// GoogleTest owns registered environments.
::testing::Environment* const kKeepGlDriverLoaded =
    ::testing::AddGlobalTestEnvironment(new KeepGlDriverLoaded);  // NOLINT

}  // namespace
}  // namespace rl
