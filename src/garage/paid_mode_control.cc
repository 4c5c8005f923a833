/*
 * Drives one paid entry from locked to unlocked. Start picks the look from the database,
 * ClickBuyNow checks the balance and subscribes for one dialog answer, and a confirmation leads
 * through unlockScene to the unlocked look.
 */
#include "garage/paid_mode_control.h"

#include "garage/game_db.h"
#include "garage/gui_coin_label.h"
#include "garage/native_message.h"
#include "platform/ui/localization.h"

namespace rl {

void PaidModeControl::Start() {
  if (UILabel* label = priceLB.get()) label->text = GUICoinLabel::Format(price);
  GameDB* db = GameDB::instance.get();
  // Without a database the entry starts locked.
  ShowLook(db && db->_isPurchaseScene(scene_name));
}

void PaidModeControl::ShowLook(bool unlocked) {
  for (const Handle<GameObject>& o : normGroup)
    if (GameObject* g = o.get()) g->SetActive(unlocked);
  for (const Handle<GameObject>& o : lockGroup)
    if (GameObject* g = o.get()) g->SetActive(!unlocked);
  if (BoxCollider* c = buttonCollider.get()) c->set_enabled(unlocked);
  // Only unlocking touches the colour; the locked look keeps the tint the texture already has.
  if (UITexture* t = texture.get(); t && unlocked) t->color = Color::White();
}

void PaidModeControl::ClickBuyNow() {
  GameDB* db = GameDB::instance.get();
  GUIPurchaseDialog* dialog = GUIPurchaseDialog::instance.get();
  if (!db || !dialog || dialog->isOpen()) return;
  // A balance equal to the price is enough: 500 coins buy a scene priced 500.
  if (db->_GetCoin() < price) {
    if (NativeMessage* message = NativeMessage::instance.get())
      message->ShowMessage(Localization::Get("NOT_MONEY"));
    return;
  }
  GUIPurchaseDialog::_OnReturnDialog.Add(this, &PaidModeControl::GUIPurchaseDialog__OnReturnDialog);
  dialog->ShowWindow(price);
}

void PaidModeControl::GUIPurchaseDialog__OnReturnDialog(DialogReturn returned) {
  // Done before the answer is examined, so a cancelled request also ends its subscription and the
  // next ClickBuyNow adds just one.
  GUIPurchaseDialog::_OnReturnDialog.Remove(this,
                                            &PaidModeControl::GUIPurchaseDialog__OnReturnDialog);
  if (returned == DialogReturn::Confirm) unlockScene();
}

void PaidModeControl::unlockScene() {
  if (GameDB* db = GameDB::instance.get()) {
    GameDB::Batch purchase(*db);
    db->_PurchaseScene(scene_name);
    db->_PurchaseCoin(price);
    // Returning here keeps the look from showing an unlock that was not stored.
    if (!purchase.Commit()) return;  // nothing was recorded: the entry stays locked
  }
  ShowLook(true);
}

void PaidModeControl::OnDestroy() {
  // Needed when the entry is destroyed with the dialog still waiting for an answer.
  GUIPurchaseDialog::_OnReturnDialog.Remove(this,
                                            &PaidModeControl::GUIPurchaseDialog__OnReturnDialog);
}

}  // namespace rl
