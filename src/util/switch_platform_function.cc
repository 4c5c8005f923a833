/*
 * Sets the button's active state once, in Start; any _platformSwitch value other than IOS_ON
 * counts as Android.
 */
#include "util/switch_platform_function.h"

#include "platform/engine/application.h"

namespace rl {

void switchPlatformFunction::Start() {
  GameObject* button = logoutButton.get();
  if (!button) return;
  const RuntimePlatform wanted =
      _platformSwitch == platformSwitch::IOS_ON ? RuntimePlatform::kIOS : RuntimePlatform::kAndroid;
  button->SetActive(Application::platform() == wanted);
}

}  // namespace rl
