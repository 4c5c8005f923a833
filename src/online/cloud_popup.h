#pragma once
// The cloud panel: who is signed in, the date of the last merge, and the button that merges the
// device's progress with the cloud copy (CloudAPI::SyncData). While a merge runs the button is
// locked in waitColor with a spinner and "Wait..." for a fixed 3 s (InvokeEndSync); then the
// panel shows the merge's date and closes by itself. Main thread only.

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_sprite.h"

namespace rl {

class CloudPopup : public Behaviour {
 public:
  RL_COMPONENT(CloudPopup)

  static constexpr float kSyncSeconds = 3.0f;

  Handle<GameObject> bodyPanel;
  Handle<UILabel> user_name;
  Handle<UILabel> last_update;
  Handle<BoxCollider> buttonCollider;  // the synchronise button's touch area
  Handle<UISprite> buttonSprite;
  Handle<GameObject> waitIcon;
  Color waitColor = {0.5f, 0.5f, 0.5f, 1};

  void OpenPopup();
  void ClosePopup();
  void ClickSyncCloud();
  void InvokeEndSync();

  static void Reflect(TypeBuilder<CloudPopup>& t) {
    t.Field("bodyPanel", &CloudPopup::bodyPanel)
        .Field("user_name", &CloudPopup::user_name)
        .Field("last_update", &CloudPopup::last_update)
        .Field("buttonCollider", &CloudPopup::buttonCollider)
        .Field("buttonSprite", &CloudPopup::buttonSprite)
        .Field("waitIcon", &CloudPopup::waitIcon)
        .Field("waitColor", &CloudPopup::waitColor)
        .Method("OpenPopup", &CloudPopup::OpenPopup)
        .Method("ClosePopup", &CloudPopup::ClosePopup)
        .Method("ClickSyncCloud", &CloudPopup::ClickSyncCloud)
        .Method("InvokeEndSync", &CloudPopup::InvokeEndSync);
  }

 private:
  void ShowLastUpdate();
  Color buttonColor_ = Color::White();  // the button's own tint, given back after a merge
  bool syncing_ = false;
};

}  // namespace rl
