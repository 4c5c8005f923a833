/*
 * Forwards a click to StorePage with packetName, on mobile only.
 */
#include "online/gui_rate_us.h"

#include "platform/engine/application.h"

namespace rl {

void GUIRateUs::OnClick() {
  if (Application::isMobilePlatform()) StorePage::Open(packetName);
}

}  // namespace rl
