/*
 * Steps the stored count "OC" once per run until it reaches a value that shows the popup. There it
 * waits for a button to add 1, so a popup left unanswered comes back at the next run's first
 * start.
 */
#include "online/gui_rate_us_popup.h"

#include "core/mathf.h"
#include "garage/preference_keys.h"
#include "platform/engine/application.h"

namespace rl {

void GUIRateUsPopup::Start() {
  if (startCounted) return;  // back in the garage within the same run
  startCounted = true;
  const int oc = PreferenceKeys::OC.Get();
  if (IsPopupCount(oc)) {
    if (GameObject* p = RtUspanel.get()) p->SetActive(true);
    return;
  }
  if (oc >= 0 && oc < 30) PreferenceKeys::OC.Set(oc + 1);
}

void GUIRateUsPopup::Answer() {
  const int oc = PreferenceKeys::OC.Get();
  // Widened to 64 bits before adding, so a stored INT_MAX stays there instead of overflowing.
  PreferenceKeys::OC.Set(mathf::SaturateToInt(int64_t{oc} + 1));
  if (GameObject* p = RtUspanel.get()) p->SetActive(false);
}

void GUIRateUsPopup::ClickGo() {
  Answer();
  if (Application::isMobilePlatform()) StorePage::Open(packetName);
}

void GUIRateUsPopup::ClickClose() {
  Answer();
}

}  // namespace rl
