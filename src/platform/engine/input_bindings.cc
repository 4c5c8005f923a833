/*
 * Keeps which keys and pad buttons trigger each action, and converts those choices to and from
 * text. Each action has a fixed set of slots, one of them reserved for a pad button. Bind refuses
 * a key that another action holds, and Parse falls back to the default bindings when a text breaks
 * that rule. The name tables are indexed by enum value and serve both directions of the
 * conversion.
 */
#include "platform/engine/input_bindings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace rl {
namespace {

// The order must follow the InputAction values, which index this table. Serialize writes these
// names and Parse looks them up, so after a rename, text saved under the old name is skipped for
// that action.
constexpr std::string_view kActionNames[kInputActionCount] = {
    "steer_left", "steer_right", "throttle", "brake", "handbrake",
    "gear",       "camera",      "recover",  "pause", "screenshot"};

// Names by KeyCode value; every value up to kCount has one.
constexpr std::string_view kKeyNames[static_cast<int>(KeyCode::kCount)] = {
    "",       "Space",  "Escape", "Return", "Backspace", "Tab",      "Left",      "Right",
    "Up",     "Down",   "LShift", "LCtrl",  "A",         "B",        "C",         "D",
    "E",      "F",      "G",      "H",      "I",         "J",        "K",         "L",
    "M",      "N",      "O",      "P",      "Q",         "R",        "S",         "T",
    "U",      "V",      "W",      "X",      "Y",         "Z",        "0",         "1",
    "2",      "3",      "4",      "5",      "6",         "7",        "8",         "9",
    "F1",     "F2",     "F12",    "F3",     "F11",       "RShift",   "RCtrl",     "LAlt",
    "RAlt",   "Pad A",  "Pad B",  "Pad X",  "Pad Y",     "Pad Back", "Pad Start", "Pad LB",
    "Pad RB", "Pad LS", "Pad RS", "Pad Up", "Pad Down",  "Pad Left", "Pad Right", "Pad LB+RB"};
// These checks pin entries late in the table, so a KeyCode inserted before them without its name
// fails to build instead of shifting the names.
static_assert(kKeyNames[static_cast<int>(KeyCode::kF11)] == "F11");
static_assert(kKeyNames[static_cast<int>(KeyCode::kPadDpadRight)] == "Pad Right");
static_assert(kKeyNames[static_cast<int>(KeyCode::kPadShoulderChord)] == "Pad LB+RB");

}  // namespace

std::string_view KeyName(KeyCode key) {
  const int i = static_cast<int>(key);
  return i > 0 && i < static_cast<int>(KeyCode::kCount) ? kKeyNames[i] : std::string_view();
}

KeyCode KeyFromName(std::string_view name) {
  if (name.empty()) return KeyCode::kNone;
  for (int i = 1; i < static_cast<int>(KeyCode::kCount); ++i)
    if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
  // An unknown name and no key both come back as kNone, which is why Parse tests for "-" itself.
  return KeyCode::kNone;
}

// The last slot holds the pad button, the others keyboard keys. No key appears under two actions,
// and Parse relies on that when it falls back to these.
InputBindings::Slots InputBindings::Defaults(InputAction action) {
  using K = KeyCode;
  switch (action) {
    case InputAction::kSteerLeft:
      return {K::kLeftArrow, K::kA, K::kNone};
    case InputAction::kSteerRight:
      return {K::kRightArrow, K::kD, K::kNone};
    case InputAction::kThrottle:
      return {K::kUpArrow, K::kW, K::kNone};
    case InputAction::kBrake:
      return {K::kDownArrow, K::kS, K::kNone};
    case InputAction::kHandBrake:
      return {K::kSpace, K::kNone, K::kPadX};
    case InputAction::kGear:
      return {K::kG, K::kNone, K::kPadRightStick};
    case InputAction::kCamera:
      return {K::kC, K::kNone, K::kPadY};
    case InputAction::kRecover:
      return {K::kR, K::kNone, K::kPadBack};
    case InputAction::kPause:
      return {K::kEscape, K::kNone, K::kPadStart};
    case InputAction::kScreenshot:
      return {K::kF12, K::kNone, K::kNone};
    default:
      return {K::kNone, K::kNone, K::kNone};
  }
}

std::string_view InputBindings::ActionName(InputAction action) {
  const int i = static_cast<int>(action);
  return i >= 0 && i < kInputActionCount ? kActionNames[i] : std::string_view();
}

// Writes *out only when the name is found.
bool InputBindings::ActionFromName(std::string_view name, InputAction* out) {
  for (int i = 0; i < kInputActionCount; ++i)
    if (kActionNames[i] == name) return (*out = static_cast<InputAction>(i)), true;
  return false;
}

bool InputBindings::Uses(InputAction action, KeyCode key) const {
  // Unused slots hold kNone, so without this test it would match each action that has a free slot.
  if (key == KeyCode::kNone) return false;
  // The chord belongs to the screenshot action whatever its slots hold, and Bind and Parse both
  // refuse to store it.
  if (key == kScreenshotChord) return action == InputAction::kScreenshot;
  const Slots& s = slots(action);
  return std::find(s.begin(), s.end(), key) != s.end();
}

bool InputBindings::ActionOf(KeyCode key, InputAction* out) const {
  for (int i = 0; i < kInputActionCount; ++i)
    if (Uses(static_cast<InputAction>(i), key)) return (*out = static_cast<InputAction>(i)), true;
  return false;
}

// On failure *taken tells why: the action itself means the request was invalid, such as a pad
// button for a keyboard slot, and another action means that one holds the key. With the defaults,
// binding G to the camera returns false with kGear. On success *taken is left alone.
bool InputBindings::Bind(InputAction action, int slot, KeyCode key, InputAction* taken) {
  if (slot < 0 || slot >= kSlots || action == InputAction::kCount || key == KeyCode::kNone ||
      key == KeyCode::kCount || key == kScreenshotChord || IsPadButton(key) != (slot == kPadSlot)) {
    *taken = action;
    return false;
  }
  InputAction holder;
  if (ActionOf(key, &holder) && holder != action) {
    *taken = holder;
    return false;
  }
  Slots& s = slots_[Index(action)];
  // Clearing comes before the write, or the new entry would be wiped too. With throttle on Up and
  // W, binding W to slot 0 leaves W there and slot 1 empty.
  for (KeyCode& k : s)
    if (k == key) k = KeyCode::kNone;  // moves from the other key slot
  s[static_cast<size_t>(slot)] = key;
  return true;
}

void InputBindings::Clear(InputAction action, int slot) {
  if (slot >= 0 && slot < kSlots && action != InputAction::kCount)
    slots_[Index(action)][static_cast<size_t>(slot)] = KeyCode::kNone;
}

void InputBindings::Reset() {
  for (int i = 0; i < kInputActionCount; ++i)
    slots_[static_cast<size_t>(i)] = Defaults(static_cast<InputAction>(i));
  dead_zone_ = kDefaultDeadZone;
  rumble_ = true;
}

void InputBindings::set_dead_zone(float zone) {
  // NaN is tested first because std::clamp would pass it through: its comparisons with NaN are all
  // false.
  dead_zone_ = std::isnan(zone) ? kDefaultDeadZone : std::clamp(zone, 0.0f, kMaxDeadZone);
}

// Writes one entry per action, with "-" for an empty slot, as in "handbrake=Space,-,Pad X;", then
// the dead zone and rumble.
std::string InputBindings::Serialize() const {
  std::string out;
  for (int i = 0; i < kInputActionCount; ++i) {
    out += std::string(kActionNames[i]) + "=";
    for (int s = 0; s < kSlots; ++s) {
      const KeyCode k = slots_[static_cast<size_t>(i)][static_cast<size_t>(s)];
      // Names hold spaces ("Pad A"): slots are split by ',' in the text.
      out += (s ? "," : "") + std::string(k == KeyCode::kNone ? "-" : KeyName(k));
    }
    out += ";";
  }
  char zone[32];
  // Two decimals are kept, so a zone of 0.126 would come back from the text as 0.13.
  std::snprintf(zone, sizeof zone, "%.2f", static_cast<double>(dead_zone_));
  out += std::string("dead_zone=") + zone + ";rumble=" + (rumble_ ? "on" : "off");
  return out;
}

// Entries are read independently: one that is unknown or malformed is skipped, and whatever the
// text leaves out takes its default, not its current value. The object is replaced only at the
// end.
void InputBindings::Parse(std::string_view text) {
  InputBindings parsed;  // from the defaults; kept only where the text is whole
  while (!text.empty()) {
    const size_t end = text.find(';');
    const std::string_view entry = text.substr(0, end);
    // The last entry needs no ';': when none is found the rest of the text is the entry, and the
    // emptied view ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = entry.substr(0, eq);
    std::string_view value = entry.substr(eq + 1);
    if (name == "dead_zone") {
      float zone = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), zone);
      // The number must fill the whole value, so "0.2x" is ignored. One outside the range is
      // clamped by set_dead_zone.
      if (ec == std::errc() && ptr == value.data() + value.size()) parsed.set_dead_zone(zone);
      continue;
    }
    if (name == "rumble") {
      if (value == "on" || value == "off") parsed.rumble_ = value == "on";
      continue;
    }
    InputAction action;
    if (!ActionFromName(name, &action)) continue;
    Slots slots{};
    bool whole = true;
    for (int s = 0; s < kSlots; ++s) {
      const size_t comma = value.find(',');
      const std::string_view key = value.substr(0, comma);
      value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
      const KeyCode k = key == "-" ? KeyCode::kNone : KeyFromName(key);
      // A missing slot reads as an empty name, which is neither "-" nor a key, so "gear=G" is
      // refused and the gear action keeps its defaults. "gear=Pad A,-,-" is refused too, for a pad
      // button in a keyboard slot.
      if ((key != "-" && k == KeyCode::kNone) || k == kScreenshotChord ||
          (k != KeyCode::kNone && IsPadButton(k) != (s == kPadSlot)))
        whole = false;
      slots[static_cast<size_t>(s)] = k;
    }
    if (whole) parsed.slots_[Index(action)] = slots;
  }
  // Two actions on one key (a hand edit) would make one of them dead: such a text is refused
  // whole rather than guessed at.
  for (int k = 1; k < static_cast<int>(KeyCode::kCount); ++k) {
    // Counts actions, so a key in both slots of one action is no clash. Omitted entries take part
    // with their defaults: a text that gives the camera G and leaves out the gear entry has two
    // users of G.
    int users = 0;
    for (int a = 0; a < kInputActionCount; ++a)
      users += parsed.Uses(static_cast<InputAction>(a), static_cast<KeyCode>(k)) ? 1 : 0;
    if (users > 1) {
      // Reset also overwrites the dead zone and rumble, so they are saved and put back, and only
      // the bindings return to their defaults. No shared key remains after that, so the search can
      // stop.
      const float zone = parsed.dead_zone_;
      const bool rumble = parsed.rumble_;
      parsed.Reset();
      parsed.dead_zone_ = zone;
      parsed.rumble_ = rumble;
      break;
    }
  }
  *this = parsed;
}

}  // namespace rl
