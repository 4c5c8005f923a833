#pragma once
// Shows the sign-out button only where a player can sign out from the game: on Android and on
// the desktop; on iOS the system's settings do it, so the button is hidden. Logs
// "+++++++++++ " + the platform's name when it starts.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class switchLogout : public Behaviour {
 public:
  RL_COMPONENT(switchLogout)

  Handle<GameObject> logoutButton;

  void Start() override;

  static void Reflect(TypeBuilder<switchLogout>& t) {
    t.Field("logoutButton", &switchLogout::logoutButton);
  }
};

}  // namespace rl
