/*
 * Keeps one tuning entry locked or open for the vehicle named in carname. The car-change and cloud
 * handlers refresh that name and ask GameDB for its purchase record, which decides between Lock
 * and UnLock. A buy click checks ownership, then the balance, and opens the dialog; the answer
 * comes back through a static event, is written to GameDB and ends in UnLock. That event is
 * subscribed per question, while the other two follow enable and disable.
 */
#include "garage/tuning_paid_control.h"

#include "garage/game_db.h"
#include "garage/garage.h"
#include "online/cloud_api.h"
#include "platform/engine/engine.h"

namespace rl {

void TuningPaidControl::Reflect(TypeBuilder<TuningPaidControl>& t) {
  t.Field("lockGroup", &TuningPaidControl::lockGroup)
      .Field("mainSprite", &TuningPaidControl::mainSprite)
      .Field("mainCollider", &TuningPaidControl::mainCollider)
      .Field("carPurchaseBlink", &TuningPaidControl::carPurchaseBlink)
      .Field("carPurchase", &TuningPaidControl::carPurchase)
      .Field("price", &TuningPaidControl::price)
      .Field("carname", &TuningPaidControl::carname)
      .Method("ClickBuyTuning", &TuningPaidControl::ClickBuyTuning)
      .Method("CarPurchaseBlinkClose", &TuningPaidControl::CarPurchaseBlinkClose);
}

void TuningPaidControl::OnEnable() {
  Garage::_OnChangeCurrentCar.Add(this, &TuningPaidControl::Garage__OnChangeCurrentCar);
  CloudAPI::_OnRefreshCloud.Add(this, &TuningPaidControl::CloudAPI__OnRefreshCloud);
}

void TuningPaidControl::OnDisable() {
  Garage::_OnChangeCurrentCar.Remove(this, &TuningPaidControl::Garage__OnChangeCurrentCar);
  CloudAPI::_OnRefreshCloud.Remove(this, &TuningPaidControl::CloudAPI__OnRefreshCloud);
}

// The dialog subscription outlives OnDisable, so an answer still arrives while the control is
// disabled; it has to go here at the latest, or the event would keep a destroyed receiver.
void TuningPaidControl::OnDestroy() {
  GUIPurchaseDialog::_OnReturnDialog.Remove(this,
                                            &TuningPaidControl::GUIPurchaseDialog__OnReturnDialog);
}

void TuningPaidControl::Garage__OnChangeCurrentCar(std::string car_name) {
  carname = std::move(car_name);
  GameDB* db = GameDB::instance.get();
  // Without a GameDB nothing proves the purchase, so the control locks.
  if (db && db->_isPurchaseScene(carname)) {
    UnLock();
  } else {
    Lock();
  }
}

void TuningPaidControl::CloudAPI__OnRefreshCloud() {
  // The parameter is taken by value, so passing the member itself is fine: the handler moves the
  // copy back into carname.
  Garage__OnChangeCurrentCar(carname);
}

void TuningPaidControl::UnLock() {
  if (BoxCollider* c = mainCollider.get()) c->set_enabled(true);
  for (const Handle<GameObject>& o : lockGroup)
    if (GameObject* g = o.get()) g->SetActive(false);
  Tint(1);
}

void TuningPaidControl::Lock() {
  if (BoxCollider* c = mainCollider.get()) c->set_enabled(false);
  for (const Handle<GameObject>& o : lockGroup)
    if (GameObject* g = o.get()) g->SetActive(true);
  Tint(0.25f);
}

void TuningPaidControl::Tint(float shade) {
  UISprite* s = mainSprite.get();
  if (!s) return;
  // The shade tints the control's own look as the scene gives it (white leaves it as it is):
  // a dark panel unlocked must not turn into a white one under its white label.
  if (!panel_) panel_ = s->color;
  // Computed from the remembered colour, never from the current one, so repeated locks do not add
  // up: a channel of 0.8 gives 0.2 every time, not 0.05 on the second. Alpha stays as found.
  s->color = {panel_->r * shade, panel_->g * shade, panel_->b * shade, panel_->a};
}

void TuningPaidControl::ClickBuyTuning() {
  GameDB* db = GameDB::instance.get();
  GUIPurchaseDialog* dialog = GUIPurchaseDialog::instance.get();
  if (!db) return;
  const Garage* garage = gameObject()->engine()->FindObjectOfType<Garage>();
  // The Garage in the scene decides ownership; GameDB's car record is asked only when there is
  // none.
  if (!(garage ? garage->isOwned(carname) : db->_isPurchaseCar(carname))) {
    // The vehicle has to be bought first: point at its buy control.
    if (TweenAlpha* blink = carPurchaseBlink.get()) {
      blink->ResetToBeginning();
      blink->set_enabled(true);
      blink->PlayForward();
    }
    // Runs by name, matching the one registered in Reflect.
    Invoke("CarPurchaseBlinkClose", kBlinkSeconds);
    return;
  }
  // A balance equal to the price is enough. Refusing while a dialog is open also keeps this
  // control from subscribing to somebody else's question.
  if (!dialog || dialog->isOpen() || db->_GetCoin() < price) return;
  GUIPurchaseDialog::_OnReturnDialog.Add(this,
                                         &TuningPaidControl::GUIPurchaseDialog__OnReturnDialog);
  dialog->ShowWindow(price);
}

void TuningPaidControl::CarPurchaseBlinkClose() {
  if (TweenAlpha* blink = carPurchaseBlink.get()) {
    blink->ResetToBeginning();
    blink->set_enabled(false);
  }
  if (UIWidget* w = carPurchase.get()) w->set_alpha(1);
}

void TuningPaidControl::GUIPurchaseDialog__OnReturnDialog(DialogReturn returned) {
  // Unsubscribes before looking at the answer, so a refusal ends it too; otherwise a later
  // confirmation meant for another dialog would charge here.
  GUIPurchaseDialog::_OnReturnDialog.Remove(this,
                                            &TuningPaidControl::GUIPurchaseDialog__OnReturnDialog);
  if (returned != DialogReturn::Confirm) return;
  if (GameDB* db = GameDB::instance.get()) {
    GameDB::Batch purchase(*db);
    db->_PurchaseCoin(price);
    db->_PurchaseScene(carname);
    // A failed commit leaves the control locked.
    if (!purchase.Commit()) return;
  }
  UnLock();
}

}  // namespace rl
