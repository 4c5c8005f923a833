/*
 * Fills and shows the cloud panel and runs its merge button. ClickSyncCloud locks the button and
 * merges before it returns, and the timed InvokeEndSync undoes the lock.
 */
#include "online/cloud_popup.h"

#include "online/cloud_api.h"
#include "platform/services/game_services.h"
#include "platform/ui/localization.h"

namespace rl {

void CloudPopup::ShowLastUpdate() {
  if (UILabel* label = last_update.get()) label->text = CloudAPI::GetLastUpdate();
}

void CloudPopup::OpenPopup() {
  if (UILabel* name = user_name.get()) {
    const GameServices* kit = GameServices::Find();
    name->text = kit ? kit->PlayerAlias() : std::string();
  }
  if (GameObject* body = bodyPanel.get()) body->SetActive(true);
  ShowLastUpdate();
}

void CloudPopup::ClosePopup() {
  if (GameObject* body = bodyPanel.get()) body->SetActive(false);
}

void CloudPopup::ClickSyncCloud() {
  if (GameObject* wait = waitIcon.get()) wait->SetActive(true);
  if (UISprite* sprite = buttonSprite.get()) {
    // Saved only on the first call of a wait: a second one would read waitColor from the sprite
    // and leave the button grey for good.
    if (!syncing_) buttonColor_ = sprite->color;
    sprite->color = waitColor;
  }
  syncing_ = true;
  if (BoxCollider* area = buttonCollider.get()) area->set_enabled(false);
  if (UILabel* label = last_update.get()) label->text = Localization::Get("Wait...");
  CloudAPI::SyncData();
  Invoke("InvokeEndSync", kSyncSeconds);
}

void CloudPopup::InvokeEndSync() {
  if (GameObject* wait = waitIcon.get()) wait->SetActive(false);
  // Without a preceding ClickSyncCloud there is no saved tint to give back, so the sprite keeps
  // its colour.
  if (UISprite* sprite = buttonSprite.get(); sprite && syncing_) sprite->color = buttonColor_;
  syncing_ = false;
  if (BoxCollider* area = buttonCollider.get()) area->set_enabled(true);
  ShowLastUpdate();
  ClosePopup();
}

}  // namespace rl
