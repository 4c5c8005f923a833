/*
 * Turns the screenshot action into a PNG file and a notice on screen. AfterLateUpdate polls the
 * action and calls Take, which gets a free name from NextFile, captures, and passes a localised
 * text to ShowNotice. That goes to the scene's NativeMessage, or else to a fading label that is
 * made on first need and reused through notice_.
 */
#include "util/screenshot_key.h"

#include <cstdlib>
#include <ctime>

#include "core/log.h"
#include "garage/native_message.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/ui/localization.h"
#include "util/overlay_label.h"

namespace rl {

std::filesystem::path ScreenshotKey::Folder() {
  if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures)
    return std::filesystem::path(pictures) / "Ridgeline";
  return Application::persistentDataPath() / "screenshots";
}

std::filesystem::path ScreenshotKey::NextFile() {
  // Wall-clock time names the file only; nothing in the game reads it.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "Ridgeline_%Y-%m-%d_%H-%M-%S", &local);
  const std::filesystem::path folder = Folder();
  std::filesystem::path file = folder / (std::string(stamp) + ".png");
  std::error_code ec;
  // The unsuffixed name counts as the first, so a second picture in the same second ends in _2 and
  // a third in _3.
  for (int n = 2; std::filesystem::exists(file, ec); ++n)
    file = folder / (std::string(stamp) + "_" + std::to_string(n) + ".png");
  return file;
}

bool ScreenshotKey::Take() {
  const std::filesystem::path file = NextFile();
  const bool written = Application::CaptureScreenshot(file);
  // A headless run has no screen to show a notice on; its log line says enough.
  if (!engine_.application().screenshot_writer) return false;
  std::string text = Localization::Get(written ? "SCREENSHOT_SAVED" : "SCREENSHOT_FAILED");
  // A translation without the {0} placeholder is shown unchanged; the 3 is the placeholder's
  // length.
  if (const size_t at = text.find("{0}"); at != std::string::npos)
    text.replace(at, 3, file.filename().string());
  ShowNotice(text);
  return written;
}

void ScreenshotKey::ShowNotice(const std::string& text) {
  if (NativeMessage* message = NativeMessage::instance.get()) {
    message->ShowMessage(text);
    return;
  }
  // The handle comes back null once the label has gone with its scene, and the next notice then
  // builds a new one.
  TweenAlpha* fade = notice_.get();
  if (!fade) {
    UILabel* label =
        AddOverlayLabel(engine_, "ScreenshotNotice", UIPivot::kBottom, {0, 36}, 30, 1000);
    // Without a UI root the notice is dropped, but the picture has already been handled by then.
    if (!label) return;
    label->color = Color{1, 1, 1, 1};
    fade = label->gameObject()->AddComponent<TweenAlpha>();
    fade->duration = kNoticeSeconds;
    notice_ = Handle<TweenAlpha>(fade);
  }
  // A reused label takes the new text and its fade restarts at full alpha, so a second picture
  // taken during a fade still gets the full three seconds.
  if (UILabel* label = fade->gameObject()->GetComponent<UILabel>()) label->text = text;
  fade->from = 1;
  fade->to = 0;
  fade->ResetToBeginning();
  fade->PlayForward();
}

void ScreenshotKey::AfterLateUpdate() {
  if (Input::GetActionDown(InputAction::kScreenshot)) Take();
}

}  // namespace rl
