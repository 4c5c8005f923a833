#pragma once
// The keys and pad buttons the game tells apart, and their names ("W", "Up", "Space",
// "Pad A"): the names are what the controls page and the HUD show and what the stored bindings
// hold, so they never change.

#include <string_view>

namespace rl {

// Input recordings store a key by its value here: add new keys just before kCount, never
// reorder or remove one (that is a new recording format version).
enum class KeyCode {
  kNone,
  kSpace,
  kEscape,
  kReturn,
  kBackspace,
  kTab,
  kLeftArrow,
  kRightArrow,
  kUpArrow,
  kDownArrow,
  kLeftShift,
  kLeftControl,
  kA,
  kB,
  kC,
  kD,
  kE,
  kF,
  kG,
  kH,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kQ,
  kR,
  kS,
  kT,
  kU,
  kV,
  kW,
  kX,
  kY,
  kZ,
  kAlpha0,
  kAlpha1,
  kAlpha2,
  kAlpha3,
  kAlpha4,
  kAlpha5,
  kAlpha6,
  kAlpha7,
  kAlpha8,
  kAlpha9,
  kF1,
  kF2,
  kF12,
  kF3,   // after kF12: recordings store key codes by value
  kF11,  // also Alt+Return: the fullscreen toggle
  kRightShift,
  kRightControl,
  kLeftAlt,
  kRightAlt,
  // A game controller's buttons, as SDL names them (Xbox layout).
  kPadA,
  kPadB,
  kPadX,
  kPadY,
  kPadBack,
  kPadStart,
  kPadLeftShoulder,
  kPadRightShoulder,
  kPadLeftStick,
  kPadRightStick,
  kPadDpadUp,
  kPadDpadDown,
  kPadDpadLeft,
  kPadDpadRight,
  // Both shoulder buttons held together: always the screenshot, whatever the bindings say
  // (InputBindings::kScreenshotChord). No slot takes it.
  kPadShoulderChord,
  kCount
};

inline bool IsPadButton(KeyCode key) {
  return key >= KeyCode::kPadA && key <= KeyCode::kPadDpadRight;
}
// "" for kNone and kCount.
std::string_view KeyName(KeyCode key);
// kNone for a name KeyName never gives.
KeyCode KeyFromName(std::string_view name);

}  // namespace rl
