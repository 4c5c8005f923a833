/*
 * Turns taps on the controls page into changes of the shared InputBindings and saves the whole set
 * after each one. A binding button's tap calls Listen, and Update then polls the keys until one is
 * bound or refused, or Escape ends the wait. The binding buttons redraw from the bindings each
 * frame, while the slider and rumble mark change only through LoadControls.
 */
#include "garage/gui_controls.h"

#include <algorithm>

#include "garage/preference_keys.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/ui/localization.h"

namespace rl {
namespace {

// "ACTION_THROTTLE" for "throttle".
std::string ActionKey(InputAction action) {
  std::string key = "ACTION_" + std::string(InputBindings::ActionName(action));
  // The unsigned char parameter matters: toupper is undefined for negative char values.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return key;
}

// Replaces only the first of each placeholder; {1} is searched after {0} is filled in, so text
// from a is searched too.
std::string Format(std::string text, const std::string& a, const std::string& b = "") {
  if (const size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, a);
  if (const size_t at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, b);
  return text;
}

}  // namespace

void GUIControls::Save() {
  PreferenceKeys::CONTROLS.Set(Input::Bindings().Serialize());
}

void GUIControls::Say(const std::string& text) {
  if (UILabel* label = message.get()) label->text = text;
}

// There is one wait for the whole page, so a second tap before a key arrives moves it to the new
// slot.
void GUIControls::Listen(InputAction action, int slot) {
  listening_ = true;
  action_ = action;
  slot_ = slot;
  listen_frame_ = Time::frameCount();
  Say(Localization::Get(slot == InputBindings::kPadSlot ? "PRESS_PAD" : "PRESS_KEY"));
}

void GUIControls::Update() {
  if (!listening_ || Time::frameCount() == listen_frame_) return;
  if (Input::GetKeyDown(KeyCode::kEscape)) {
    listening_ = false;
    Say("");
    return;
  }
  // Starts past code 0; if several keys go down in one frame, the lowest acceptable code wins.
  for (int k = 1; k < static_cast<int>(KeyCode::kCount); ++k) {
    const auto key = static_cast<KeyCode>(k);
    if (!Input::GetKeyDown(key) || key == InputBindings::kScreenshotChord) continue;
    // A pad's B also sends escape, and its D-pad and A send arrows and Return for the menus:
    // in the pad column only the button itself counts.
    if ((slot_ == InputBindings::kPadSlot) != IsPadButton(key)) {
      if (slot_ == InputBindings::kPadSlot) continue;
      Say(Format(Localization::Get("KEY_NOT_HERE"), Localization::KeyText(key)));
      listening_ = false;
      return;
    }
    InputAction taken;
    // Cleared before Bind, so a refusal also ends the wait and the player must tap the slot again.
    // Bind's taken is read only when it returns false.
    listening_ = false;
    if (!Input::Bindings().Bind(action_, slot_, key, &taken)) {
      Say(Format(Localization::Get("KEY_TAKEN"), Localization::KeyText(key),
                 Localization::Get(ActionKey(taken))));
      return;
    }
    Save();
    Say("");
    return;
  }
}

void GUIControls::ClickReset() {
  listening_ = false;
  Input::Bindings().Reset();
  Save();
  LoadControls();
  Say(Localization::Get("CONTROLS_RESET"));
}

void GUIControls::ClickRumble() {
  InputBindings& bindings = Input::Bindings();
  bindings.set_rumble(!bindings.rumble());
  Save();
  LoadControls();
}

// Maps the slider's 0..1 onto the dead zone: 0.5 gives half of kMaxDeadZone, and 1.5 is clamped to
// 1. LoadControls divides by the same constant to get back.
void GUIControls::SetDeadZone(float value) {
  Input::Bindings().set_dead_zone(std::clamp(value, 0.0f, 1.0f) * InputBindings::kMaxDeadZone);
  Save();
}

void GUIControls::LoadControls() {
  const InputBindings& bindings = Input::Bindings();
  if (UISlider* slider = deadZoneSlider.get())
    slider->value = bindings.dead_zone() / InputBindings::kMaxDeadZone;
  if (GameObject* mark = rumble_border.get()) mark->SetActive(bindings.rumble());
}

void GUIBindingButton::OnClick() {
  InputAction a;
  if (GUIControls* controls = page.get(); controls && InputBindings::ActionFromName(action, &a))
    controls->Listen(a, slot);
}

void GUIBindingButton::Update() {
  UILabel* text = label.get();
  InputAction a;
  // The slot comes from the scene, so its range is tested before it is cast to an index; a bad
  // slot or action name leaves the label as it was.
  if (!text || !InputBindings::ActionFromName(action, &a) || slot < 0 ||
      slot >= InputBindings::kSlots)
    return;
  const GUIControls* controls = page.get();
  text->text = controls && controls->listening(a, slot)
                   ? "..."
                   : Localization::KeyText(Input::Bindings().slots(a)[static_cast<size_t>(slot)]);
}

}  // namespace rl
