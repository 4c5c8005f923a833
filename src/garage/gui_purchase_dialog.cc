/*
 * Shows a price and turns the first answer into one event. Both buttons and the back key end in
 * Answer, which uses the window's active state as its only record of a pending request.
 */
#include "garage/gui_purchase_dialog.h"

#include "garage/gui_coin_label.h"
#include "platform/engine/input.h"

namespace rl {

void GUIPurchaseDialog::ShowWindow(int price) {
  if (UILabel* label = priceLB.get()) label->text = GUICoinLabel::Format(price);
  if (GameObject* window = dialogWindow.get()) window->SetActive(true);
}

bool GUIPurchaseDialog::isOpen() const {
  const GameObject* window = dialogWindow.get();
  return window && window->activeSelf();
}

void GUIPurchaseDialog::ClickConfirm() {
  Answer(DialogReturn::Confirm);
}

void GUIPurchaseDialog::ClickCancel() {
  Answer(DialogReturn::Cancel);
}

void GUIPurchaseDialog::Answer(DialogReturn returned) {
  // An answer without a window up (a late second tap) must not reach a requester twice.
  if (!isOpen()) return;
  // The window is still up while handlers run, so isOpen() is true inside them.
  _OnReturnDialog.Raise(returned);
  if (GameObject* window = dialogWindow.get()) window->SetActive(false);
}

void GUIPurchaseDialog::LateUpdate() {
  if (isOpen() && Input::GetKeyDown(KeyCode::kEscape)) ClickCancel();
}

}  // namespace rl
