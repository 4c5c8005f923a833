#include "util/tavsel_screen_shoot.h"

#include "platform/engine/application.h"
#include "util/screenshot_key.h"

namespace rl {

void TavselScreenShoot::Update() {
  if (!oneShoot) return;
  oneShoot = false;
  OnTake("screen_" + std::to_string(count));
  ++count;
}

bool TavselScreenShoot::OnTake(const std::string& filename) {
  // A path join, not a backslash: on this system a backslash would be part of the file name.
  const std::filesystem::path folder =
      filePath.empty() ? ScreenshotKey::Folder() : std::filesystem::path(filePath);
  return Application::CaptureScreenshot(folder / (filename + ".png"));
}

}  // namespace rl
