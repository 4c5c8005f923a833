#pragma once
// Picture tools bound to buttons while making store pictures. Each capture writes
// "screen<n>.png", n drawn from 0 to 999, into the "TAVSEL_SCREENSHOOT" folder inside the
// screenshot folder (ScreenshotKey::Folder()). A number whose file is already there is drawn
// again, so one capture never replaces another; with all 1000 taken the capture is refused.
//   CaptureScreen                       now
//   Capture5Second                      once, 5 s from now (Invoke5s)
//   SeriCaptureSecond                   ten pictures, every 1.5 s from 1.5 s to 15 s

#include <filesystem>

#include "core/random.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class ScreenCaptureSystem : public Behaviour {
 public:
  RL_COMPONENT(ScreenCaptureSystem)

  static constexpr int kNumbers = 1000;

  // The folder the pictures go to.
  static std::filesystem::path Folder();

  // Returns whether a picture was written.
  bool CaptureScreen();
  void Capture5Second();
  void Invoke5s() { CaptureScreen(); }
  void SeriCaptureSecond();

  static void Reflect(TypeBuilder<ScreenCaptureSystem>& t) {
    t.Method("CaptureScreen", &ScreenCaptureSystem::CaptureScreenVoid)
        .Method("Capture5Second", &ScreenCaptureSystem::Capture5Second)
        .Method("Invoke5s", &ScreenCaptureSystem::Invoke5s)
        .Method("SeriCaptureSecond", &ScreenCaptureSystem::SeriCaptureSecond);
  }

 private:
  void CaptureScreenVoid() { CaptureScreen(); }

  Random random_{0x5C4EE9};  // picture numbers; nothing in the game depends on them
};

}  // namespace rl
