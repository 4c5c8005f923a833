/*
 * Checks for an update on some garage starts and shows the notice when UpdateCheck calls back.
 * Start must set bundleVersion before ChechUpdate, which passes it on for the comparison.
 */
#include "online/gui_update_system.h"

#include "core/log.h"
#include "garage/preference_keys.h"
#include "online/store_page.h"
#include "online/update_check.h"

namespace rl {

void GUIUpdateSystem::Start() {
  const std::string version = UpdateCheck::BuildVersionText();
  Log::Info("V :" + version);
  bundleVersion = UpdateCheck::ParseVersionText(version).value_or(0);
  if (UpdateCount()) ChechUpdate();
}

bool GUIUpdateSystem::UpdateCount() {
  const int count = PreferenceKeys::UPDTv2.Get();
  if (count == 2) {
    // Reset before the request is made, so a check that fails is not repeated at the next start:
    // the counter reads 0, 1, then 2 again three starts later.
    PreferenceKeys::UPDTv2.Set(0);
    return true;
  }
  // A value no start of ours writes (a damaged store) restarts the cycle rather than counting
  // up from it.
  PreferenceKeys::UPDTv2.Set(count >= 0 && count < 2 ? count + 1 : 0);
  return false;
}

void GUIUpdateSystem::ChechUpdate() {
  Handle<GameObject> notice = panel;
  UpdateCheck::Run(*this, "/kx/kx_update.txt", "/kx/kx_update.png", bundleVersion, updateImage,
                   [notice] {
                     if (GameObject* p = notice.get()) p->SetActive(true);
                   });
}

void GUIUpdateSystem::ClickUpdate() {
  // A scene that leaves packetName empty falls back to the built-in package id.
  StorePage::Open(packetName.empty() ? StorePage::kPackageId : packetName);
  if (GameObject* p = panel.get()) p->SetActive(false);
}

void GUIUpdateSystem::ClickCancel() {
  if (GameObject* p = panel.get()) p->SetActive(false);
}

}  // namespace rl
