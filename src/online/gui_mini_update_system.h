#pragma once
// The small update notice: on Android, every start asks the update server for the small
// notice's version number; when it is above this build's, `panel` shows in place of
// `feedbackPanel`, with the server's picture in `miniTexture` at its own size. Other platforms
// never check. Files: "/kx/kx_mini_update.txt" and "/kx/kx_mini_update.png" on "hosts.update"
// (see UpdateCheck). Main thread.

#include <string>

#include "core/handle.h"
#include "online/store_page.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_texture.h"

namespace rl {

class GUIMiniUpdateSystem : public Behaviour {
 public:
  RL_COMPONENT(GUIMiniUpdateSystem)

  Handle<GameObject> feedbackPanel;  // hidden while the notice shows
  Handle<GameObject> panel;          // the small update notice
  Handle<UITexture> miniTexture;     // its picture
  int bundleVersion = 0;
  std::string packetName{StorePage::kPackageId};

  void Start() override;
  void ChechUpdate();
  // The store page on Android and iOS; nothing elsewhere.
  void OnClickUpdate();

  static void Reflect(TypeBuilder<GUIMiniUpdateSystem>& t) {
    t.Field("feedbackPanel", &GUIMiniUpdateSystem::feedbackPanel)
        .Field("panel", &GUIMiniUpdateSystem::panel)
        .Field("miniTexture", &GUIMiniUpdateSystem::miniTexture)
        .Field("packetName", &GUIMiniUpdateSystem::packetName)
        .Method("ChechUpdate", &GUIMiniUpdateSystem::ChechUpdate)
        .Method("OnClickUpdate", &GUIMiniUpdateSystem::OnClickUpdate);
  }
};

}  // namespace rl
