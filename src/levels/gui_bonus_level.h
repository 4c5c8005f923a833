#pragma once
// The outcome, reward and pause of a bonus level: a single tow of a tricky load into the
// "EndBonusPoint" zone.
//   Success (Dorse._OnSuccesBonus): controls hidden; the first time, unless the run already
//     failed: endBonus = true, the outcome panel with the success caption, addCoin paid (one
//     write through GameDB::instance). Later entries pay nothing.
//   Failure (BonusLoad._OnErrorBonus): controls hidden; unless the run succeeded: gameover =
//     true, the outcome panel with the failure caption (again on every repeat).
//   Pause (ClickPause, the pause key polled each frame: escape, back, the pad's Start): buttons
//     and controls hidden, pausePanel shown; ClickContunie undoes it. The vehicle is not told
//     anything. Once the outcome panel is up (endBonus or gameover) ClickPause does nothing.
// ClickGoMain and GoExit leave for "Main". Subscribes while enabled.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIBonusLevel : public Behaviour {
 public:
  RL_COMPONENT(GUIBonusLevel)

  Handle<GameObject> endPanel;
  Handle<GameObject> succecText;  // success caption in endPanel
  Handle<GameObject> errorText;   // failure caption in endPanel
  Handle<GameObject> controlPanel;
  Handle<GameObject> pausePanel;
  Handle<GameObject> buttonsPanel;
  int addCoin = 0;        // coins paid on success
  bool endBonus = false;  // the run has succeeded
  bool gameover = false;  // the run has failed

  void Dorse__OnSuccesBonus();
  void BonusLoad__OnErrorBonus();
  void ClickPause();
  void ClickContunie();
  void ClickGoMain();
  void GoExit();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(TypeBuilder<GUIBonusLevel>& t) {
    t.Field("endPanel", &GUIBonusLevel::endPanel)
        .Field("succecText", &GUIBonusLevel::succecText)
        .Field("errorText", &GUIBonusLevel::errorText)
        .Field("controlPanel", &GUIBonusLevel::controlPanel)
        .Field("pausePanel", &GUIBonusLevel::pausePanel)
        .Field("buttonsPanel", &GUIBonusLevel::buttonsPanel)
        .Field("addCoin", &GUIBonusLevel::addCoin, "coins")
        .Field("endBonus", &GUIBonusLevel::endBonus)
        .Field("gameover", &GUIBonusLevel::gameover)
        .Method("ClickPause", &GUIBonusLevel::ClickPause)
        .Method("ClickContunie", &GUIBonusLevel::ClickContunie)
        .Method("ClickGoMain", &GUIBonusLevel::ClickGoMain)
        .Method("GoExit", &GUIBonusLevel::GoExit);
  }
};

}  // namespace rl
