/*
 * Splits a purchase into two halves joined by a static event: a press checks the balance and opens
 * the shared dialog, and the handler that the dialog later calls does the recording. carName and
 * price are read again when the answer arrives, so they must still describe the car that was asked
 * about.
 */
#include "garage/gui_purchase_button.h"

#include "garage/game_db.h"
#include "garage/garage.h"
#include "garage/gui_coin_label.h"

namespace rl {

void GUIPurchaseButton::Reflect(TypeBuilder<GUIPurchaseButton>& t) {
  t.Field("priceLB", &GUIPurchaseButton::priceLB)
      .Field("garage", &GUIPurchaseButton::garage)
      .Field("price", &GUIPurchaseButton::price)
      .Field("carName", &GUIPurchaseButton::carName)
      .Method("ClickDelay", &GUIPurchaseButton::ClickDelay);
}

void GUIPurchaseButton::SetActiveCar(const std::string& _carName, int _price) {
  carName = _carName;
  price = _price;
  if (UILabel* label = priceLB.get()) label->text = GUICoinLabel::Format(price);
}

void GUIPurchaseButton::OnClick() {
  Invoke("ClickDelay", 0.25f);
}

void GUIPurchaseButton::ClickDelay() {
  GameDB* db = GameDB::instance.get();
  GUIPurchaseDialog* dialog = GUIPurchaseDialog::instance.get();
  // Two presses within the 0.25 s delay can both get here; the second finds the window up and
  // leaves before subscribing again.
  if (!db || !dialog || dialog->isOpen()) return;
  if (db->_GetCoin() < price) return;
  GUIPurchaseDialog::_OnReturnDialog.Add(this,
                                         &GUIPurchaseButton::GUIPurchaseDialog__OnReturnDialog);
  dialog->ShowWindow(price);
}

void GUIPurchaseButton::GUIPurchaseDialog__OnReturnDialog(DialogReturn returned) {
  // Runs on Cancel too, so a refused purchase leaves no subscription behind.
  GUIPurchaseDialog::_OnReturnDialog.Remove(this,
                                            &GUIPurchaseButton::GUIPurchaseDialog__OnReturnDialog);
  if (returned != DialogReturn::Confirm) return;
  if (GameDB* db = GameDB::instance.get()) {
    // The vehicle and its price reach the file together or not at all.
    GameDB::Batch purchase(*db);
    db->_PurchaseCar(carName);
    db->_PurchaseCoin(price);
    purchase.Commit();
  }
  if (Garage* g = garage.get()) g->InitPriceButtons(g->carIndex);
}

void GUIPurchaseButton::OnDestroy() {
  // Covers destruction while an answer is still pending.
  GUIPurchaseDialog::_OnReturnDialog.Remove(this,
                                            &GUIPurchaseButton::GUIPurchaseDialog__OnReturnDialog);
}

}  // namespace rl
