#pragma once
// The rating popup, tied to the preference "OC" (default 0). Only the first garage start of each
// run of the game looks at it: coming back to the garage from a level is not a start, so a new
// player who drives three levels in the first sitting is not asked yet. At such a start the popup
// `RtUspanel` opens when "OC" is 3, 10, 20 or 30 (each of its two buttons adds 1 and closes it);
// any other value below 30 adds 1. The popup first comes at the fourth start of the game, then
// (once answered) at the eleventh after that, and so on; past 30 it never comes again. Main
// thread.

#include <string>

#include "core/handle.h"
#include "levels/run_state.h"
#include "online/store_page.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/system_field.h"

namespace rl {

class GUIRateUsPopup : public Behaviour {
 public:
  RL_COMPONENT(GUIRateUsPopup)

  Handle<GameObject> RtUspanel;  // the rating popup
  std::string packetName{StorePage::kPackageId};

  // Whether this run of the game has already counted its start (the run's own state).
  static inline SystemField<RunState, bool, &RunState::rating_start_counted> startCounted;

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
