#pragma once
// The settings page's "Send anonymous usage data" switch: off until the player turns it on.
// Its mark `on_border` shows while it is on; a click flips it through
// Ganalytics::SetUsageDataAllowed, which starts or ends the telemetry at once. Main thread.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIUsageData : public Behaviour {
 public:
  RL_COMPONENT(GUIUsageData)

  Handle<GameObject> on_border;  // shown while usage data is sent

  void Start() override;
  void ClickUsageData();

  static void Reflect(TypeBuilder<GUIUsageData>& t) {
    t.Field("on_border", &GUIUsageData::on_border)
        .Method("ClickUsageData", &GUIUsageData::ClickUsageData);
  }

 private:
  void ShowMark();
};

}  // namespace rl
