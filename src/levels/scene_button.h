#pragma once
// Opens a scene by name through SceneLoader: "Main" goes back to the main menu (menu music),
// any other name opens that scene as a level (gameplay music). Bound to a button's callbacks in
// the scene; with backKey set, the back key (escape, or a phone's back button) opens it too,
// which is how a scene without a pause menu leads back to the menu.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class SceneButton : public Behaviour {
 public:
  RL_COMPONENT(SceneButton)

  std::string sceneName;
  bool backKey = false;

  void Open();
  void Update() override;

  static void Reflect(TypeBuilder<SceneButton>& t) {
    t.Field("sceneName", &SceneButton::sceneName)
        .Field("backKey", &SceneButton::backKey)
        .Method("Open", &SceneButton::Open);
  }
};

}  // namespace rl
