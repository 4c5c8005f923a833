/*
 * Runs the small notice's check on each Android start and swaps the two panels when UpdateCheck
 * calls back.
 */
#include "online/gui_mini_update_system.h"

#include "online/update_check.h"
#include "platform/engine/application.h"

namespace rl {

void GUIMiniUpdateSystem::Start() {
  if (Application::platform() != RuntimePlatform::kAndroid) return;
  // A version text that cannot be parsed counts as 0.
  bundleVersion = UpdateCheck::ParseVersionText(UpdateCheck::BuildVersionText()).value_or(0);
  ChechUpdate();
}

void GUIMiniUpdateSystem::ChechUpdate() {
  // The callback keeps copies of the handles and resolves them when it runs, skipping an object
  // that is gone.
  Handle<GameObject> notice = panel;
  Handle<GameObject> feedback = feedbackPanel;
  UpdateCheck::Run(*this, "/kx/kx_mini_update.txt", "/kx/kx_mini_update.png", bundleVersion,
                   miniTexture, [notice, feedback] {
                     if (GameObject* p = notice.get()) p->SetActive(true);
                     if (GameObject* f = feedback.get()) f->SetActive(false);
                   });
}

void GUIMiniUpdateSystem::OnClickUpdate() {
  if (Application::isMobilePlatform()) StorePage::Open(packetName);
}

}  // namespace rl
