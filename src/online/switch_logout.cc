/*
 * Sets the sign-out button's visibility once, at start, from the running platform; without a
 * button only the platform's name is logged.
 */
#include "online/switch_logout.h"

#include <string>

#include "core/log.h"
#include "platform/engine/application.h"

namespace rl {

void switchLogout::Start() {
  const RuntimePlatform platform = Application::platform();
  Log::Info("+++++++++++ " + std::string(RuntimePlatformName(platform)));
  if (GameObject* button = logoutButton.get())
    button->SetActive(platform == RuntimePlatform::kAndroid ||
                      platform == RuntimePlatform::kDesktop);
}

}  // namespace rl
