#pragma once
// The rating popup, tied to the preference "OC" (default 0). The popup `RtUspanel` opens when
// the garage starts with "OC" at 3, 10, 20 or 30; each of its two buttons adds 1 and closes it.
// Every other start below 30 adds 1 too, so the popup first comes at the garage's fourth start,
// then (once answered) at the eleventh after that, and so on; past 30 it never comes again.
// Main thread.

#include <string>

#include "core/handle.h"
#include "online/store_page.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIRateUsPopup : public Behaviour {
 public:
  RL_COMPONENT(GUIRateUsPopup)

  Handle<GameObject> RtUspanel;  // the rating popup
  std::string packetName{StorePage::kPackageId};

  static bool IsPopupCount(int oc) { return oc == 3 || oc == 10 || oc == 20 || oc == 30; }

  void Start() override;
  // "OC" + 1, hide the popup, then the store page on Android and iOS.
  void ClickGo();
  // "OC" + 1, hide the popup.
  void ClickClose();

  static void Reflect(TypeBuilder<GUIRateUsPopup>& t) {
    t.Field("RtUspanel", &GUIRateUsPopup::RtUspanel)
        .Field("packetName", &GUIRateUsPopup::packetName)
        .Method("ClickGo", &GUIRateUsPopup::ClickGo)
        .Method("ClickClose", &GUIRateUsPopup::ClickClose);
  }

 private:
  void Answer();
};

}  // namespace rl
