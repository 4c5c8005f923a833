#pragma once
// The garage's way into the tuning scene, locked per vehicle until its tuning is bought (a
// "paid" row named after the vehicle). It follows the shown vehicle (Garage._OnChangeCurrentCar)
// and cloud merges (CloudAPI._OnRefreshCloud) while enabled. ClickBuyTuning (bound to a buy
// control in lockGroup): for a vehicle not owned (Garage::isOwned: bought, or the free starter)
// the vehicle's buy control blinks for 2 s and no dialog opens; for an owned one with enough
// coins the purchase dialog asks, and a confirmation takes the price and records the access in
// one commit. Unlocked shows mainSprite in its own colour, locked in a dark grey of it.

#include <optional>
#include <string>
#include <vector>

#include "core/handle.h"
#include "garage/gui_purchase_dialog.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/tween_alpha.h"
#include "platform/ui/ui_sprite.h"

namespace rl {

class TuningPaidControl : public Behaviour {
 public:
  RL_COMPONENT(TuningPaidControl)

  static constexpr float kBlinkSeconds = 2;

  std::vector<Handle<GameObject>> lockGroup;
  Handle<UISprite> mainSprite;
  Handle<BoxCollider> mainCollider;
  Handle<TweenAlpha> carPurchaseBlink;
  Handle<UIWidget> carPurchase;
  int price = 25000;
  std::string carname;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Garage__OnChangeCurrentCar(std::string car_name);
  void CloudAPI__OnRefreshCloud();
  void UnLock();
  void Lock();
  void ClickBuyTuning();
  void CarPurchaseBlinkClose();
  void GUIPurchaseDialog__OnReturnDialog(DialogReturn returned);

  static void Reflect(TypeBuilder<TuningPaidControl>& t);

 private:
  // Unlocked and locked shade the sprite's colour as first found (white, dark grey of it).
  void Tint(float shade);
  std::optional<Color> panel_;
};

}  // namespace rl
