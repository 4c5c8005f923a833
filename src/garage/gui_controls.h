#pragma once
// The controls page, opened from the settings page: one row per driving action (InputBindings)
// with its two keys and its pad button, each a GUIBindingButton. Tapping one waits for the next
// key (or pad button, in the pad column) and binds it; a key another action has is refused
// with a message naming both, and Escape ends the wait without a change. Below the rows: the
// stick dead-zone slider, the rumble switch and Defaults, which puts every binding back. Every
// change is applied at once and kept in the preference "CONTROLS"; the HUD's key hints show the
// keys from the next scene on.

#include <string>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input_bindings.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_touch_handler.h"

namespace rl {

class GUIControls : public Behaviour {
 public:
  RL_COMPONENT(GUIControls)

  Handle<UILabel> message;           // waits, refusals and resets
  Handle<UISlider> deadZoneSlider;   // 0..1 over 0..InputBindings::kMaxDeadZone
  Handle<GameObject> rumble_border;  // shown while rumble is on

  // Waits for the key or pad button that goes into `slot` of `action`.
  void Listen(InputAction action, int slot);
  bool listening(InputAction action, int slot) const {
    return listening_ && action_ == action && slot_ == slot;
  }
  void ClickReset();
  void ClickRumble();
  void SetDeadZone(float value);
  // The slider and the switch from the bindings.
  void LoadControls();

  void Start() override { LoadControls(); }
  void Update() override;
  void OnDisable() override { listening_ = false; }

  static void Reflect(TypeBuilder<GUIControls>& t) {
    t.Field("message", &GUIControls::message)
        .Field("deadZoneSlider", &GUIControls::deadZoneSlider)
        .Field("rumble_border", &GUIControls::rumble_border)
        .Method("ClickReset", &GUIControls::ClickReset)
        .Method("ClickRumble", &GUIControls::ClickRumble)
        .Method("SetDeadZone", &GUIControls::SetDeadZone)
        .Method("LoadControls", &GUIControls::LoadControls);
  }

 private:
  void Say(const std::string& text);
  static void Save();

  bool listening_ = false;
  InputAction action_ = InputAction::kThrottle;
  int slot_ = 0;
  int listen_frame_ = -1;  // the tap's own key press is not the answer
};

// One slot of one action on the controls page: shows the bound key ("-" for none, "..." while
// the page waits for it) and asks the page to listen when tapped.
class GUIBindingButton : public Behaviour, public UITouchHandler {
 public:
  RL_COMPONENT(GUIBindingButton)

  Handle<GUIControls> page;
  std::string action;  // InputBindings::ActionName: "throttle"
  int slot = 0;        // 0, 1 keys; 2 the pad button
  Handle<UILabel> label;

  void OnClick() override;
  void Update() override;

  static void Reflect(TypeBuilder<GUIBindingButton>& t) {
    t.Field("page", &GUIBindingButton::page)
        .Field("action", &GUIBindingButton::action)
        .Field("slot", &GUIBindingButton::slot)
        .Field("label", &GUIBindingButton::label);
  }
};

}  // namespace rl
