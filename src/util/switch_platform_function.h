#pragma once
// Shows one object only on one phone platform: when it starts, logoutButton is active exactly
// when the game runs on the platform _platformSwitch names, and hidden everywhere else, the
// desktop included. The garage uses it for the rating reward, an offer for the Play store page
// that the desktop and iOS do not show.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

enum class platformSwitch { ANDROID_ON = 0, IOS_ON = 1 };

class switchPlatformFunction : public Behaviour {
 public:
  RL_COMPONENT(switchPlatformFunction)

  platformSwitch _platformSwitch = platformSwitch::ANDROID_ON;
  Handle<GameObject> logoutButton;

  void Start() override;

  static void Reflect(TypeBuilder<switchPlatformFunction>& t) {
    t.Field("_platformSwitch", &switchPlatformFunction::_platformSwitch)
        .Field("logoutButton", &switchPlatformFunction::logoutButton);
  }
};

}  // namespace rl
