#pragma once
// The three panels of a mission map's flow (MissionGUI):
//   GUIPanel_MissionSuccess  OpenPanel(kit): panel shown, addCoinLabel "+" and the mission's
//                            coins, the panel's fade tween restarted from its beginning.
//   GUIPanel_MissionError    OpenPanel(): panel shown, its fade tween restarted.
//   GUIPanel_MissionResult   EndMission(total, success, error, bonus): the four numbers on their
//                            labels; on the result panel object itself. ClickHome and
//                            ClickRestart hide the panel, then leave for "Main" or reload the map.
// The fade's end is bound in the scene to finishTweenAlpha, which closes the panel again.

#include "core/handle.h"
#include "levels/mission_kit.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class GUIPanel_MissionSuccess : public Behaviour {
 public:
  RL_COMPONENT(GUIPanel_MissionSuccess)

  Handle<UILabel> addCoinLabel;
  Handle<GameObject> panel;  // carries the fade (TweenAlpha)

  void OpenPanel(const MissionKit* mKit);
  void Close();
  void finishTweenAlpha() { Close(); }

  static void Reflect(TypeBuilder<GUIPanel_MissionSuccess>& t) {
    t.Field("addCoinLabel", &GUIPanel_MissionSuccess::addCoinLabel)
        .Field("panel", &GUIPanel_MissionSuccess::panel)
        .Method("Close", &GUIPanel_MissionSuccess::Close)
        .Method("finishTweenAlpha", &GUIPanel_MissionSuccess::finishTweenAlpha);
  }
};

class GUIPanel_MissionError : public Behaviour {
 public:
  RL_COMPONENT(GUIPanel_MissionError)

  Handle<GameObject> panel;  // carries the fade (TweenAlpha)

  void OpenPanel();
  void Close();
  void finishTweenAlpha() { Close(); }

  static void Reflect(TypeBuilder<GUIPanel_MissionError>& t) {
    t.Field("panel", &GUIPanel_MissionError::panel)
        .Method("OpenPanel", &GUIPanel_MissionError::OpenPanel)
        .Method("Close", &GUIPanel_MissionError::Close)
        .Method("finishTweenAlpha", &GUIPanel_MissionError::finishTweenAlpha);
  }
};

class GUIPanel_MissionResult : public Behaviour {
 public:
  RL_COMPONENT(GUIPanel_MissionResult)

  Handle<UILabel> lbTotal, lbError, lbSuccess, lbBonus;

  void EndMission(int total, int success, int error, int bonus);
  void ClickHome();
  void ClickRestart();

  static void Reflect(TypeBuilder<GUIPanel_MissionResult>& t) {
    t.Field("lbTotal", &GUIPanel_MissionResult::lbTotal)
        .Field("lbError", &GUIPanel_MissionResult::lbError)
        .Field("lbSuccess", &GUIPanel_MissionResult::lbSuccess)
        .Field("lbBonus", &GUIPanel_MissionResult::lbBonus)
        .Method("ClickHome", &GUIPanel_MissionResult::ClickHome)
        .Method("ClickRestart", &GUIPanel_MissionResult::ClickRestart);
  }
};

}  // namespace rl
