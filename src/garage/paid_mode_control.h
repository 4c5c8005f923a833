#pragma once
// The entry control of one paid scene on a mode page. At start it shows the price and the
// locked or unlocked look by whether "paid" holds scene_name. ClickBuyNow (bound to a buy
// control inside lockGroup, since the locked entry's own touch area is off) tells the player
// "NOT_MONEY" when the balance is short, else asks the purchase dialog; a confirmation records
// the scene and takes the price in one commit and unlocks the entry.
//
// Looks: locked = normGroup hidden, lockGroup shown, buttonCollider off; unlocked = normGroup
// shown, lockGroup hidden, buttonCollider on, texture (when set) white.

#include <string>
#include <vector>

#include "core/handle.h"
#include "garage/gui_purchase_dialog.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_texture.h"

namespace rl {

class PaidModeControl : public Behaviour {
 public:
  RL_COMPONENT(PaidModeControl)

  Handle<BoxCollider> buttonCollider;
  Handle<UITexture> texture;
  std::vector<Handle<GameObject>> normGroup;
  std::vector<Handle<GameObject>> lockGroup;
  std::string scene_name;
  int price = 0;
  Handle<UILabel> priceLB;

  void Start() override;
  void OnDestroy() override;
  void ClickBuyNow();
  void GUIPurchaseDialog__OnReturnDialog(DialogReturn returned);
  void unlockScene();

  static void Reflect(TypeBuilder<PaidModeControl>& t) {
    t.Field("buttonCollider", &PaidModeControl::buttonCollider)
        .Field("texture", &PaidModeControl::texture)
        .Field("normGroup", &PaidModeControl::normGroup)
        .Field("lockGroup", &PaidModeControl::lockGroup)
        .Field("scene_name", &PaidModeControl::scene_name)
        .Field("price", &PaidModeControl::price)
        .Field("priceLB", &PaidModeControl::priceLB)
        .Method("ClickBuyNow", &PaidModeControl::ClickBuyNow);
  }

 private:
  void ShowLook(bool unlocked);
};

}  // namespace rl
