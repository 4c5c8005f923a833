#pragma once
// Moves the menu from one page to another: Switch shows pageOn and hides pageOff, and a UIPanel
// on either follows (alpha 1 on the page shown, 0 on the page hidden), which is how the rest of
// the menu tells whether a page is up (the exit popup asks the main page's alpha). With backKey,
// the back key does the same while this object is active; it is read in LateUpdate, after every
// Update of the frame has seen the key with the pages as they were, so one press never both
// leaves a page and acts on the page it returns to.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIPageSwitch : public Behaviour {
 public:
  RL_COMPONENT(GUIPageSwitch)

  Handle<GameObject> pageOn;
  Handle<GameObject> pageOff;
  bool backKey = false;

  void Switch();
  void LateUpdate() override;

  static void Reflect(TypeBuilder<GUIPageSwitch>& t) {
    t.Field("pageOn", &GUIPageSwitch::pageOn)
        .Field("pageOff", &GUIPageSwitch::pageOff)
        .Field("backKey", &GUIPageSwitch::backKey)
        .Method("Switch", &GUIPageSwitch::Switch);
  }
};

}  // namespace rl
