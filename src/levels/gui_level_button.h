#pragma once
// One level of the main menu's challenge page. Awake writes levelNo into lvNumber as "00" (7 ->
// "07"); Start decides once whether the level is open: level 1 always, any other while
// GameDB::instance's CurrentMaxLevel >= levelNo (no database: only level 1). An open level shows
// playObj and hides lockObj, a closed one the reverse. A tap (or the bound method "OnClick")
// opens the level through SceneLoader::OpenLavel when clickEn; a closed level ignores it.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_touch_handler.h"

namespace rl {

class GUILevelButton : public Behaviour, public UITouchHandler {
 public:
  RL_COMPONENT(GUILevelButton)

  int levelNo = 1;             // 1..SceneLoader::MaxLevel, set in the scene
  Handle<UILabel> lvNumber;    // shows levelNo
  Handle<GameObject> lockObj;  // the lock mark, shown while closed
  Handle<GameObject> playObj;  // the play mark, shown while open
  bool clickEn = false;        // the level may be opened; set at Start

  void OnClick() override;

  void Awake() override;
  void Start() override;

  static void Reflect(TypeBuilder<GUILevelButton>& t) {
    t.Field("levelNo", &GUILevelButton::levelNo)
        .Field("lvNumber", &GUILevelButton::lvNumber)
        .Field("lockObj", &GUILevelButton::lockObj)
        .Field("playObj", &GUILevelButton::playObj)
        .Field("clickEn", &GUILevelButton::clickEn)
        .Method("OnClick", &GUILevelButton::OnClick);
  }
};

}  // namespace rl
