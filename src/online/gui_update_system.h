#pragma once
// The garage's update notice: on every third start of the garage (the first start of an
// installation, then the fourth, seventh, ...) it asks the update server for its version
// number, and when that is above this build's it shows `panel` with the server's picture in
// `updateImage` at the picture's own size. The counter is the preference "UPDTv2" (default 2):
// a start that reads 2 stores 0 and checks, any other stores the value + 1 and does not.
// Files: "/kx/kx_update.txt" and "/kx/kx_update.png" on "hosts.update" (see UpdateCheck).
// Logs "V :<build version>" at start. Main thread.

#include <string>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_texture.h"

namespace rl {

class GUIUpdateSystem : public Behaviour {
 public:
  RL_COMPONENT(GUIUpdateSystem)

  std::string packetName;         // store package id, set in the scene
  Handle<GameObject> panel;       // the update notice
  Handle<UITexture> updateImage;  // its picture
  int bundleVersion = 0;          // this build's version, set at Start

  void Start() override;
  // The store page (StorePage), then hides the notice.
  void ClickUpdate();
  void ClickCancel();
  // One step of "UPDTv2"; whether this start checks.
  bool UpdateCount();
  void ChechUpdate();

  static void Reflect(TypeBuilder<GUIUpdateSystem>& t) {
    t.Field("packetName", &GUIUpdateSystem::packetName)
        .Field("panel", &GUIUpdateSystem::panel)
        .Field("updateImage", &GUIUpdateSystem::updateImage)
        .Method("ClickUpdate", &GUIUpdateSystem::ClickUpdate)
        .Method("ClickCancel", &GUIUpdateSystem::ClickCancel)
        .Method("ChechUpdate", &GUIUpdateSystem::ChechUpdate);
  }
};

}  // namespace rl
