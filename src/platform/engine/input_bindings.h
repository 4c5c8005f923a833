#pragma once
// What the player's keys and pad buttons do while driving. Each action has two key slots and
// one pad-button slot; a key (or button) serves one action at most. The left stick steers and
// the triggers are throttle and brake, analogue and not rebindable; the bindings add to them.
//
//   action       name          keys            pad
//   steer left   "steer_left"  Left, A         -
//   steer right  "steer_right" Right, D        -
//   throttle     "throttle"    Up, W           -   (right trigger)
//   brake        "brake"       Down, S         -   (left trigger; reverses from rest)
//   hand brake   "handbrake"   Space           Pad X
//   gear         "gear"        G               Pad RS: drive and reverse swap for the throttle
//   camera       "camera"      C               Pad Y
//   recover      "recover"     R               Pad Back
//   pause        "pause"       Escape          Pad Start
//   screenshot   "screenshot"  F12             -   (and always both shoulder buttons together)
//
// The text form, kept in the preference store, is "action=KEY,KEY,PAD;..." with key names from
// KeyName ("-" for an empty slot), then the pad settings: "throttle=I,Up,-;brake=K,Down,-;
// dead_zone=0.15;rumble=on". Parse takes each entry it can read whole and leaves the rest at
// its default, so a damaged or older text never loses the controls; a text that gives one key
// to two actions keeps the default keys.

#include <array>
#include <string>
#include <string_view>

#include "platform/engine/key_code.h"

namespace rl {

enum class InputAction {
  kSteerLeft,
  kSteerRight,
  kThrottle,
  kBrake,
  kHandBrake,
  kGear,
  kCamera,
  kRecover,
  kPause,
  kScreenshot,
  kCount
};
inline constexpr int kInputActionCount = static_cast<int>(InputAction::kCount);

class InputBindings {
 public:
  static constexpr int kSlots = 3;    // two keys, then one pad button
  static constexpr int kPadSlot = 2;  // takes pad buttons only; the key slots take keys only
  using Slots = std::array<KeyCode, kSlots>;

  // The pad's screenshot chord (both shoulders): serves kScreenshot beside its slots, is not
  // one of them, and Bind refuses it, so rebinding never moves or reuses it.
  static constexpr KeyCode kScreenshotChord = KeyCode::kPadShoulderChord;

  static constexpr float kDefaultDeadZone = 0.15f;
  static constexpr float kMaxDeadZone = 0.6f;

  InputBindings() { Reset(); }

  static Slots Defaults(InputAction action);
  static std::string_view ActionName(InputAction action);  // "throttle"
  static bool ActionFromName(std::string_view name, InputAction* out);

  const Slots& slots(InputAction action) const { return slots_[Index(action)]; }
  bool Uses(InputAction action, KeyCode key) const;  // the chord too, for kScreenshot
  // The action `key` serves, or false.
  bool ActionOf(KeyCode key, InputAction* out) const;

  // Puts `key` in `slot` of `action`. Refused (false) when another action already has the key
  // (*taken names it) or the key does not fit the slot (a pad button in a key slot, or the
  // reverse; *taken is then `action`). A key that `action` has in its other key slot moves.
  bool Bind(InputAction action, int slot, KeyCode key, InputAction* taken);
  void Clear(InputAction action, int slot);
  void Reset();  // every action back to Defaults; dead zone and rumble too

  // Stick travel that counts as none, 0..kMaxDeadZone; the rest is rescaled to reach 1.
  float dead_zone() const { return dead_zone_; }
  void set_dead_zone(float zone);
  bool rumble() const { return rumble_; }  // pads shake on damage and hard landings
  void set_rumble(bool on) { rumble_ = on; }

  std::string Serialize() const;
  void Parse(std::string_view text);

 private:
  static size_t Index(InputAction a) { return static_cast<size_t>(a); }
  std::array<Slots, kInputActionCount> slots_{};
  float dead_zone_ = kDefaultDeadZone;
  bool rumble_ = true;
};

}  // namespace rl
