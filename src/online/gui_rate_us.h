#pragma once
// A plain "rate us" button: a click opens the application's store page on Android and iOS and
// does nothing elsewhere.

#include <string>

#include "online/store_page.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIRateUs : public Behaviour {
 public:
  RL_COMPONENT(GUIRateUs)

  std::string packetName{StorePage::kPackageId};

  void OnClick();

  static void Reflect(TypeBuilder<GUIRateUs>& t) {
    t.Field("packetName", &GUIRateUs::packetName).Method("OnClick", &GUIRateUs::OnClick);
  }
};

}  // namespace rl
