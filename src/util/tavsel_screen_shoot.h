#pragma once
// Store pictures on demand: setting oneShoot (from the scene or another behaviour) takes one
// picture on the next frame, "screen_<count>.png" in filePath, counting from screen_0 in every
// run. An empty filePath means the screenshot folder (ScreenshotKey::Folder()).

#include <filesystem>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class TavselScreenShoot : public Behaviour {
 public:
  RL_COMPONENT(TavselScreenShoot)

  std::string filePath;
  bool oneShoot = false;
  int count = 0;

  void Update() override;
  // Writes filePath/<filename>.png; false when nothing was written.
  bool OnTake(const std::string& filename);

  static void Reflect(TypeBuilder<TavselScreenShoot>& t) {
    t.Field("filePath", &TavselScreenShoot::filePath)
        .Field("oneShoot", &TavselScreenShoot::oneShoot)
        .Field("count", &TavselScreenShoot::count);
  }
};

}  // namespace rl
