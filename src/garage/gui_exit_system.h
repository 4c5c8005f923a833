#pragma once
// Asks before quitting: the back key (escape; a phone's back button arrives as escape) on the
// main page opens a confirmation popup whose Yes quits and No closes it. The key counts only
// while mainPanel is fully shown (alpha exactly 1; another page open over the menu fades it)
// and never while the confirmation page PageConfirmPopup is up, nor while a back button
// (GUIBackKey, or a BackDetect that takes the press) is shown: that panel closes instead.
// exitButtonObj, an exit control that only some platforms show, is hidden from the start.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_panel.h"

namespace rl {

class GUIExitSystem : public Behaviour {
 public:
  RL_COMPONENT(GUIExitSystem)

  Handle<UIPanel> mainPanel;
  Handle<GameObject> popupPanel;
  Handle<GameObject> exitButtonObj;
  Handle<GameObject> PageConfirmPopup;

  void Awake() override;
  void Update() override;

  void OpenPopup();
  void ClickYes();
  void ClickNo();

  static void Reflect(TypeBuilder<GUIExitSystem>& t) {
    t.Field("mainPanel", &GUIExitSystem::mainPanel)
        .Field("popupPanel", &GUIExitSystem::popupPanel)
        .Field("exitButtonObj", &GUIExitSystem::exitButtonObj)
        .Field("PageConfirmPopup", &GUIExitSystem::PageConfirmPopup)
        .Method("OpenPopup", &GUIExitSystem::OpenPopup)
        .Method("ClickYes", &GUIExitSystem::ClickYes)
        .Method("ClickNo", &GUIExitSystem::ClickNo);
  }
};

}  // namespace rl
