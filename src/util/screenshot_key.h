#pragma once
// The player's screenshot key, in every scene and on every platform: the bound key (F12 unless
// rebound) or both shoulder buttons of a pad (a chord no binding moves) writes the last frame drawn
// as "Ridgeline_YYYY-MM-DD_HH-MM-SS.png" (local time; "_2", "_3", ... when that second already has
// one) into Folder(), then names the file on a notice that fades out: the scene's NativeMessage
// where it has one, otherwise a line at the top of its UI. A run without a renderer (headless)
// writes nothing and logs one line. An engine system; the application adds it.

#include <filesystem>
#include <string>

#include "core/handle.h"
#include "platform/engine/engine_system.h"
#include "platform/ui/tween_alpha.h"

namespace rl {

class Engine;

class ScreenshotKey : public EngineSystem {
 public:
  static constexpr float kNoticeSeconds = 3.0f;

  explicit ScreenshotKey(Engine& engine) : engine_(engine) {}

  // $XDG_PICTURES_DIR/Ridgeline when that variable is set and not empty, otherwise
  // <data folder>/screenshots.
  static std::filesystem::path Folder();
  // The file the next picture taken now goes to (the first free name of this second).
  static std::filesystem::path NextFile();

  // Takes the picture and shows the notice; false when nothing was written.
  bool Take();

  void AfterLateUpdate() override;

 private:
  void ShowNotice(const std::string& text);

  Engine& engine_;
  Handle<TweenAlpha> notice_;  // this scene's own notice line, once made
};

}  // namespace rl
