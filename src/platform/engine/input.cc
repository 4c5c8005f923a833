/*
 * Turns a stream of input events into per-frame state that game code can query. ScriptedInput
 * queues events, and BeginFrame polls whichever source is set, applies the events in order, then
 * builds the touch list and advances the smoothed keyboard axes. One-frame edges such as key down
 * are cleared at the start of each BeginFrame, while held keys, finger positions and analog values
 * carry over. The static getters read the current engine's Input, and held and set_held copy the
 * carried state out and back in.
 */
#include "platform/engine/input.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace rl {
namespace {

// Without a current engine the statics share one default Input, so callers need no null check and
// references returned from it stay valid.
Input& ActiveInput() {
  static Input fallback;
  Engine* e = Engine::Current();
  return e ? e->input() : fallback;
}

// Keyboard axes move toward their target at 3 units a second and fall back at 3, snapping
// through zero when the direction flips, as players of keyboard racers expect.
constexpr float kSensitivity = 3.0f;
constexpr float kGravity = 3.0f;

// Moves value one step toward target. With dt 0.02 the step is 0.06: from 0.5 toward -1 the value
// first snaps to 0 and then becomes -0.06, while from 0 toward 1 it takes about a third of a
// second.
float Approach(float value, float target, float dt) {
  if (target != 0 && value * target < 0) value = 0;  // snap on reversal
  const float rate = target != 0 ? kSensitivity : kGravity;
  const float step = rate * dt;
  // Landing exactly on the target stops the value from overshooting and swinging around it.
  if (std::fabs(target - value) <= step) return target;
  return value + (target > value ? step : -step);
}

}  // namespace

static InputEvent Event(InputEvent::Type type, KeyCode key = KeyCode::kNone, int id = 0,
                        Vector2 position = {}) {
  InputEvent e;
  e.type = type;
  e.key = key;
  e.id = id;
  e.position = position;
  return e;
}

// Appends to out in queue order and empties the queue, so each event is delivered once.
void ScriptedInput::Poll(std::vector<InputEvent>& out) {
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

void ScriptedInput::KeyDown(KeyCode key) {
  Push(Event(InputEvent::Type::kKeyDown, key));
}
void ScriptedInput::KeyUp(KeyCode key) {
  Push(Event(InputEvent::Type::kKeyUp, key));
}
void ScriptedInput::TouchDown(int finger, Vector2 p) {
  Push(Event(InputEvent::Type::kTouchDown, KeyCode::kNone, finger, p));
}
void ScriptedInput::TouchMove(int finger, Vector2 p) {
  Push(Event(InputEvent::Type::kTouchMove, KeyCode::kNone, finger, p));
}
void ScriptedInput::TouchUp(int finger, Vector2 p) {
  Push(Event(InputEvent::Type::kTouchUp, KeyCode::kNone, finger, p));
}
void ScriptedInput::MouseMove(Vector2 p) {
  Push(Event(InputEvent::Type::kMouseMove, KeyCode::kNone, 0, p));
}
void ScriptedInput::MouseButton(int button, bool down) {
  Push(Event(down ? InputEvent::Type::kMouseDown : InputEvent::Type::kMouseUp, KeyCode::kNone,
             button));
}
void ScriptedInput::Scroll(float dy) {
  InputEvent e = Event(InputEvent::Type::kScroll);
  e.value = {0, dy, 0};
  Push(e);
}
void ScriptedInput::SetAcceleration(Vector3 g) {
  InputEvent e = Event(InputEvent::Type::kAcceleration);
  e.value = g;
  Push(e);
}
// The value stays in force until the same axis is set again, since BeginFrame does not clear
// analog axes. Set it to 0 to let the stick go.
void ScriptedInput::SetAxis(std::string axis, float value) {
  InputEvent e = Event(InputEvent::Type::kAxis);
  e.axis = std::move(axis);
  e.value = {value, 0, 0};
  Push(e);
}

Input::Held Input::held() const {
  Held h;
  for (size_t k = 0; k < kKeys; ++k)
    if (held_[k]) h.keys.push_back(static_cast<KeyCode>(k));
  h.mouse = mouse_held_;
  h.mouse_position = mouse_position_;
  h.acceleration = acceleration_;
  // A finger that went down and up within the last frame is still listed here, and its lifting
  // flag makes the restored Input end it on the next frame.
  for (const auto& [id, position] : finger_positions_)
    h.fingers.push_back({id, position, lifted_next_frame_.contains(id)});
  h.axes.assign(analog_.begin(), analog_.end());
  h.horizontal = horizontal_;
  h.vertical = vertical_;
  h.reverse = reverse_;
  h.bindings = bindings_.Serialize();
  return h;
}

void Input::set_held(const Held& h) {
  held_.fill(false);
  // Codes at or beyond kKeys are dropped, as held_ has no entry for them.
  for (const KeyCode k : h.keys)
    if (Index(k) < kKeys) held_[Index(k)] = true;
  mouse_held_ = h.mouse;
  mouse_position_ = h.mouse_position;
  acceleration_ = h.acceleration;
  finger_positions_.clear();
  lifted_next_frame_.clear();
  touches_.clear();
  for (const Held::Finger& f : h.fingers) {
    finger_positions_.set(f.id, f.position);
    if (f.lifting) lifted_next_frame_.set(f.id, f.position);
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    // These touches become previous_touches_ at the next BeginFrame, so a restored finger gets its
    // movement measured from here rather than starting again as kBegan.
    t.phase = TouchPhase::kStationary;
    touches_.push_back(t);
  }
  analog_.clear();
  for (const auto& [name, value] : h.axes) analog_.set(name, value);
  // The smoothed values are restored as they were, so Approach continues from the same point
  // instead of ramping up from 0.
  horizontal_ = h.horizontal;
  vertical_ = h.vertical;
  reverse_ = h.reverse;
  bindings_ = InputBindings();
  bindings_.Parse(h.bindings);
}

// Room for a busy frame's events up front, so polling does not grow the buffer mid-game.
Input::Input() {
  events_.reserve(16);
}

void Input::BeginFrame(float dt) {
  down_.fill(false);
  up_.fill(false);
  mouse_down_.fill(false);
  mouse_up_.fill(false);
  // Movement and scroll are sums over one frame and restart at zero, unlike mouse_position_ and
  // acceleration_, which keep their last values.
  mouse_delta_ = {};
  scroll_ = {};

  // Touches that ended last frame are gone; those that went down and up within one frame
  // were reported as Began then and end now. They are lifted before this frame's events, so each
  // ends once and its finger id is free to go down again at once.
  previous_touches_.swap(touches_);
  touches_.clear();
  began_.clear();
  ended_.clear();
  for (const auto& lifted : lifted_next_frame_) {
    ended_.push_back(lifted);
    finger_positions_.erase(lifted.first);
  }
  lifted_next_frame_.clear();
  auto just_began = [this](int id) {
    return std::find(began_.begin(), began_.end(), id) != began_.end();
  };

  // The events stay here until the next frame begins, because frame_events hands them to
  // recordings. With no source the frame simply has none.
  events_.clear();
  if (source_) source_->Poll(events_);
  for (const InputEvent& e : events_) {
    switch (e.type) {
      case InputEvent::Type::kTouchDown:
        // A second down for a finger already down only updates its position and does not begin a
        // new touch.
        if (!finger_positions_.contains(e.id)) began_.push_back(e.id);
        finger_positions_.set(e.id, e.position);
        break;
      case InputEvent::Type::kTouchMove:
        // Moves of a finger that is not down are ignored, so no touch can appear without having
        // begun.
        if (finger_positions_.contains(e.id)) finger_positions_.set(e.id, e.position);
        break;
      case InputEvent::Type::kTouchUp:
      case InputEvent::Type::kTouchCancel:
        if (finger_positions_.contains(e.id)) {
          if (just_began(e.id)) {
            // The finger stays in finger_positions_ so the loop below still reports it as kBegan.
            // A tap that falls wholly within frame 5 reads as kBegan in 5 and kEnded in 6.
            lifted_next_frame_.set(e.id, e.position);
          } else {
            ended_.emplace_back(e.id, e.position);
            finger_positions_.erase(e.id);
          }
        }
        break;
      default:
        Apply(e);
    }
  }

  for (const auto& [id, pos] : finger_positions_) {
    Touch t;
    t.fingerId = id;
    t.position = pos;
    const bool is_new = just_began(id);
    // Where the finger was last frame, if it was down then (a handful of fingers at most).
    const auto last =
        std::find_if(previous_touches_.begin(), previous_touches_.end(), [id = id](const Touch& p) {
          // One id can occur twice in a frame's list, when a held finger lifts and goes down
          // again: once as kBegan, once as kEnded. Skipping ended entries measures movement from
          // the new touch.
          return p.fingerId == id && p.phase != TouchPhase::kEnded &&
                 p.phase != TouchPhase::kCanceled;
        });
    // A finger at (100, 200) last frame and (110, 200) now gets a delta of (10, 0) and reads as
    // kMoved. A new touch has a zero delta.
    t.deltaPosition =
        (!is_new && last != previous_touches_.end()) ? pos - last->position : Vector2{};
    t.phase = is_new                                               ? TouchPhase::kBegan
              : (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) ? TouchPhase::kMoved
                                                                   : TouchPhase::kStationary;
    touches_.push_back(t);
  }
  // Ended touches follow the live ones and count in touchCount for this one frame.
  for (const auto& [id, pos] : ended_) {
    Touch t;
    t.fingerId = id;
    t.position = pos;
    t.phase = TouchPhase::kEnded;
    touches_.push_back(t);
  }

  // Must run after the events are applied, because action_down reads the key edges they set. The
  // edge lasts one frame, so holding the key swaps the gear only once.
  if (action_down(InputAction::kGear)) reverse_ = !reverse_;
  horizontal_ =
      Approach(horizontal_, KeyAxis(InputAction::kSteerLeft, InputAction::kSteerRight), dt);
  vertical_ = Approach(vertical_, KeyAxis(InputAction::kBrake, InputAction::kThrottle), dt);
}

void Input::Apply(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::kKeyDown:
      // A repeated down while the key is held sets no new edge. A press and release within one
      // frame sets both down_ and up_ but leaves held_ false, so key misses such a tap and
      // key_down catches it.
      if (!held_[Index(e.key)]) down_[Index(e.key)] = true;
      held_[Index(e.key)] = true;
      break;
    case InputEvent::Type::kKeyUp:
      if (held_[Index(e.key)]) up_[Index(e.key)] = true;
      held_[Index(e.key)] = false;
      break;
    case InputEvent::Type::kMouseMove:
      // Several moves in one frame add up: x going from 10 to 14 to 11 gives 4 - 3 = 1.
      mouse_delta_ = mouse_delta_ + (e.position - mouse_position_);
      mouse_position_ = e.position;
      break;
    case InputEvent::Type::kMouseDown:
      if (e.id >= 0 && e.id < 3) {
        if (!mouse_held_[e.id]) mouse_down_[e.id] = true;
        mouse_held_[e.id] = true;
      }
      break;
    case InputEvent::Type::kMouseUp:
      if (e.id >= 0 && e.id < 3) {
        if (mouse_held_[e.id]) mouse_up_[e.id] = true;
        mouse_held_[e.id] = false;
      }
      break;
    case InputEvent::Type::kScroll:
      scroll_ = scroll_ + Vector2{e.value.x, e.value.y};
      break;
    case InputEvent::Type::kAcceleration:
      acceleration_ = e.value;
      break;
    case InputEvent::Type::kAxis:
      analog_.set(e.axis, e.value.x);
      break;
    default:
      break;
  }
}

bool Input::action(InputAction a) const {
  // Empty slots are skipped so that kNone never triggers an action. The screenshot chord is tested
  // apart, since it is never stored in a slot.
  for (const KeyCode k : bindings_.slots(a))
    if (k != KeyCode::kNone && key(k)) return true;
  return a == InputAction::kScreenshot && key(InputBindings::kScreenshotChord);
}

bool Input::action_down(InputAction a) const {
  for (const KeyCode k : bindings_.slots(a))
    if (k != KeyCode::kNone && key_down(k)) return true;
  return a == InputAction::kScreenshot && key_down(InputBindings::kScreenshotChord);
}

float Input::KeyAxis(InputAction neg, InputAction pos) const {
  // Opposite actions held together cancel to 0.
  return (action(pos) ? 1.0f : 0.0f) - (action(neg) ? 1.0f : 0.0f);
}

float Input::KeyAxis(std::string_view name, bool raw) const {
  if (name == "Horizontal")
    return raw ? KeyAxis(InputAction::kSteerLeft, InputAction::kSteerRight) : horizontal_;
  if (name == "Vertical")
    return raw ? KeyAxis(InputAction::kBrake, InputAction::kThrottle) : vertical_;
  return 0;
}

bool Input::axis_analog(std::string_view name) const {
  // A stick or trigger bound to the same axis wins when it is pushed further.
  const float* v = analog_.find(name);
  // Compares with the raw keys, not the smoothed ones. A stick at 0.4 wins with no key held and
  // loses as soon as one gives 1, even while the smoothed value is still climbing. A tie goes to
  // the keys.
  return v && std::fabs(*v) > std::fabs(KeyAxis(name, true));
}

float Input::axis(std::string_view name, bool raw) const {
  if (name == "Mouse X") return mouse_delta_.x * 0.1f;
  if (name == "Mouse Y") return mouse_delta_.y * 0.1f;
  if (name == "Mouse ScrollWheel") return scroll_.y * 0.1f;
  // A name that is neither keyboard axis gives 0 here, so it takes its value from analog_ if a
  // source has set it and reads 0 otherwise.
  const float keys = KeyAxis(name, raw);
  const float* analog = analog_.find(name);
  const float v = analog && std::fabs(*analog) > std::fabs(keys) ? *analog : keys;
  // In reverse the throttle backs the vehicle up and the brake stops it.
  return reverse_ && name == "Vertical" ? -v : v;
}

int Input::touchCount() {
  return static_cast<int>(ActiveInput().touches_.size());
}
// An index out of range gives a default Touch, whose phase is kBegan and fingerId 0, so check
// touchCount first.
Touch Input::GetTouch(int index) {
  const auto& t = ActiveInput().touches_;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : Touch{};
}
const std::vector<Touch>& Input::touches() {
  return ActiveInput().touches_;
}
Vector3 Input::acceleration() {
  return ActiveInput().acceleration_;
}
float Input::GetAxis(std::string_view name) {
  return ActiveInput().axis(name, false);
}
float Input::GetAxisRaw(std::string_view name) {
  return ActiveInput().axis(name, true);
}
bool Input::IsAxisAnalog(std::string_view name) {
  return ActiveInput().axis_analog(name);
}
bool Input::GetAction(InputAction a) {
  return ActiveInput().action(a);
}
bool Input::GetActionDown(InputAction a) {
  return ActiveInput().action_down(a);
}
InputBindings& Input::Bindings() {
  return ActiveInput().bindings();
}
bool Input::GetKey(KeyCode k) {
  return ActiveInput().key(k);
}
bool Input::GetKeyDown(KeyCode k) {
  return ActiveInput().key_down(k);
}
bool Input::GetKeyUp(KeyCode k) {
  return ActiveInput().key_up(k);
}
bool Input::GetMouseButton(int b) {
  return ActiveInput().mouse(b);
}
bool Input::GetMouseButtonDown(int b) {
  return ActiveInput().mouse_down(b);
}
bool Input::GetMouseButtonUp(int b) {
  return ActiveInput().mouse_up(b);
}
Vector2 Input::mousePosition() {
  return ActiveInput().mouse_position_;
}

}  // namespace rl
