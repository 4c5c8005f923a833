#pragma once
// The menus' short notice ("not enough coins", "settings saved", sign-in errors): a text on a
// panel that fades out by itself. The panel carries a TweenAlpha whose onFinished is bound to
// OnEndTween in the scene. A notice shown while another fades replaces its text at once and
// fades from the start again.
//
// NativeMessage::instance names the message object made last; callers reach it there and stay
// quiet when a scene has none.

#include <string>

#include "core/handle.h"
#include "core/singleton.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class NativeMessage : public Behaviour {
 public:
  RL_COMPONENT(NativeMessage)

  Handle<GameObject> messagePanel;  // shown while the notice fades; carries the TweenAlpha
  Handle<UILabel> msgLB;            // the notice's text

  static inline Instance<NativeMessage> instance;

  void Awake() override { instance.Register(this); }
  void OnDestroy() override { instance.Unregister(this); }

  void ShowMessage(const std::string& msj);
  void OnEndTween();

  static void Reflect(TypeBuilder<NativeMessage>& t) {
    t.Field("messagePanel", &NativeMessage::messagePanel)
        .Field("msgLB", &NativeMessage::msgLB)
        .Method("OnEndTween", &NativeMessage::OnEndTween);
  }
};

}  // namespace rl
