/*
 * Picks an unused numbered file name and hands it to the application's screenshot writer, either
 * at once or through delayed calls that come back to CaptureScreen by way of Invoke5s.
 */
#include "util/screen_capture_system.h"

#include <string>

#include "core/log.h"
#include "platform/engine/application.h"
#include "util/screenshot_key.h"

namespace rl {

std::filesystem::path ScreenCaptureSystem::Folder() {
  return ScreenshotKey::Folder() / "TAVSEL_SCREENSHOOT";
}

bool ScreenCaptureSystem::CaptureScreen() {
  const std::filesystem::path folder = Folder();
  std::error_code ec;
  int n = random_.Range(0, kNumbers);
  // Drawn again while taken, then counted on from the draw, so a full folder ends the search.
  for (int tries = 0; std::filesystem::exists(folder / ("screen" + std::to_string(n) + ".png"), ec);
       ++tries) {
    // The first eight retries draw at random. From then on n walks the ring, with 0 after 999, so
    // by the time tries reaches 1008 all 1000 names have been checked.
    if (tries >= kNumbers + 8) {
      Log::Warning("Screenshot not taken: all " + std::to_string(kNumbers) + " names in " +
                   folder.string() + " are used");
      return false;
    }
    n = tries < 8 ? random_.Range(0, kNumbers) : (n + 1) % kNumbers;
  }
  return Application::CaptureScreenshot(folder / ("screen" + std::to_string(n) + ".png"));
}

void ScreenCaptureSystem::Capture5Second() {
  Invoke("Invoke5s", 5.0f);
}

void ScreenCaptureSystem::SeriCaptureSecond() {
  // All ten calls are queued at once, so a second press adds ten more.
  for (int i = 1; i <= 10; ++i) Invoke("Invoke5s", 1.5f * static_cast<float>(i));
}

}  // namespace rl
