#pragma once
// The garage's buy control for the shown vehicle when the player does not own it. The garage
// hands it the vehicle's name and price (SetActiveCar); a press (after the 0.25 s click delay)
// with enough coins opens the purchase dialog, and a confirmation records the vehicle and takes
// its price in one commit, then lets the garage swap this control for the start control. With
// too few coins the press does nothing more.

#include <string>

#include "core/handle.h"
#include "garage/gui_purchase_dialog.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_touch_handler.h"

namespace rl {

class Garage;

class GUIPurchaseButton : public Behaviour, public UITouchHandler {
 public:
  RL_COMPONENT(GUIPurchaseButton)

  Handle<UILabel> priceLB;
  Handle<Garage> garage;
  int price = 0;
  std::string carName;

  void SetActiveCar(const std::string& _carName, int _price);
  void OnClick() override;
  void ClickDelay();
  void GUIPurchaseDialog__OnReturnDialog(DialogReturn returned);
  void OnDestroy() override;

  static void Reflect(TypeBuilder<GUIPurchaseButton>& t);
};

}  // namespace rl
