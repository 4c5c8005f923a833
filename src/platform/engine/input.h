#pragma once
// The engine's input model. A source (the SDL backend, or ScriptedInput for tests and the
// autopilot) pushes events between frames; at the start of each frame Input turns them into
// the frame's state: touches with phases, keys down/held/up, axes, mouse, acceleration.

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/vector.h"
#include "platform/engine/input_bindings.h"
#include "platform/engine/key_code.h"

namespace rl {

// A handful of entries by key, sorted by key in one vector: fingers and axes come and go every
// frame, and a tree would allocate a node for each. Room for `reserve` entries is made up front.
template <class K, class V>
class FlatMap {
 public:
  using Entry = std::pair<K, V>;
  explicit FlatMap(size_t reserve) { items_.reserve(reserve); }
  template <class Key>
  const V* find(const Key& key) const {
    const auto it = Lower(key);
    return it != items_.end() && !(key < it->first) ? &it->second : nullptr;
  }
  template <class Key>
  bool contains(const Key& key) const {
    return find(key) != nullptr;
  }
  template <class Key>
  void set(const Key& key, const V& value) {
    const auto it = Lower(key);
    if (it != items_.end() && !(key < it->first))
      it->second = value;
    else
      items_.insert(it, Entry{K(key), value});
  }
  template <class Key>
  void erase(const Key& key) {
    const auto it = Lower(key);
    if (it != items_.end() && !(key < it->first)) items_.erase(it);
  }
  void clear() { items_.clear(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  template <class Key>
  auto Lower(const Key& key) const {
    return std::lower_bound(items_.begin(), items_.end(), key,
                            [](const Entry& e, const Key& k) { return e.first < k; });
  }
  template <class Key>
  auto Lower(const Key& key) {
    return std::lower_bound(items_.begin(), items_.end(), key,
                            [](const Entry& e, const Key& k) { return e.first < k; });
  }
  std::vector<Entry> items_;
};

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCanceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // pixels, origin bottom-left, y up
  Vector2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::kBegan;
};

struct InputEvent {
  // Stored by value in input recordings, like KeyCode: new types go at the end.
  enum class Type {
    kKeyDown,
    kKeyUp,
    kTouchDown,
    kTouchMove,
    kTouchUp,
    kTouchCancel,
    kMouseMove,
    kMouseDown,
    kMouseUp,
    kScroll,
    kAcceleration,
    kAxis,  // an analog axis value (gamepad stick or trigger), held until changed
  };
  Type type = Type::kKeyDown;
  KeyCode key = KeyCode::kNone;
  int id = 0;  // finger id or mouse button
  Vector2 position;
  Vector3 value;  // scroll (x, y), acceleration, or axis value in x
  std::string axis;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends the events that happened since the last call.
  virtual void Poll(std::vector<InputEvent>& out) = 0;
};

// Events queued by code: tests and the autopilot drive the game through the same path a
// player's devices use.
class ScriptedInput : public InputSource {
 public:
  void Poll(std::vector<InputEvent>& out) override;
  void Push(InputEvent event) { queue_.push_back(std::move(event)); }
  void KeyDown(KeyCode key);
  void KeyUp(KeyCode key);
  void TouchDown(int finger, Vector2 position);
  void TouchMove(int finger, Vector2 position);
  void TouchUp(int finger, Vector2 position);
  void MouseMove(Vector2 position);
  void MouseButton(int button, bool down);
  void Scroll(float dy);
  void SetAcceleration(Vector3 g);
  void SetAxis(std::string axis, float value);

 private:
  std::deque<InputEvent> queue_;
};

class Input {
 public:
  // What one frame hands the next besides its events: keys, buttons and fingers held, where the
  // pointer is, the tilt, the analog axes and the keyboard axes' smoothing, the gear, and the
  // bindings. A run recorded from a scene's start carries it, so its replay begins with the
  // same hands on the controls.
  struct Held {
    struct Finger {
      int id = 0;
      Vector2 position;
      bool lifting = false;  // went down and up in the last frame: it ends in the next
    };
    std::vector<KeyCode> keys;
    std::array<bool, 3> mouse{};
    Vector2 mouse_position;
    Vector3 acceleration{0, 0, -1};
    std::vector<Finger> fingers;
    std::vector<std::pair<std::string, float>> axes;
    float horizontal = 0, vertical = 0;
    bool reverse = false;
    std::string bindings;  // InputBindings' text
  };
  Held held() const;
  void set_held(const Held& held);

  Input();
  // Called by the engine at the start of a frame.
  void BeginFrame(float delta_seconds);
  void set_source(InputSource* source) { source_ = source; }
  InputSource* source() const { return source_; }
  InputBindings& bindings() { return bindings_; }
  const InputBindings& bindings() const { return bindings_; }
  bool action(InputAction a) const;
  // The gear action swaps drive and reverse: "Vertical" then reads the other way round.
  bool reverse_gear() const { return reverse_; }
  bool action_down(InputAction a) const;

  // Static access to the current engine's input, as behaviours use it.
  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static Vector3 acceleration();
  // "Horizontal", "Vertical" (arrows and WASD, smoothed), "Mouse X", "Mouse Y",
  // "Mouse ScrollWheel", or any analog axis a source sets. Unknown names read 0.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  // True when a stick or trigger, not the keys, gives the axis its value this frame
  // (GetAxisRaw then reads the stick).
  static bool IsAxisAnalog(std::string_view name);
  // An action's keys and pad button (InputBindings): held, or pressed this frame.
  static bool GetAction(InputAction action);
  static bool GetActionDown(InputAction action);
  // The engine's bindings, for the controls page and the pad.
  static InputBindings& Bindings();
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();

  // Instance state, read through the statics above.
  const std::vector<Touch>& frame_touches() const { return touches_; }
  // What the source delivered at this frame's poll, in order (for input recordings).
  const std::vector<InputEvent>& frame_events() const { return events_; }
  float axis(std::string_view name, bool raw) const;
  bool axis_analog(std::string_view name) const;
  bool key(KeyCode k) const { return held_[Index(k)]; }
  bool key_down(KeyCode k) const { return down_[Index(k)]; }
  bool key_up(KeyCode k) const { return up_[Index(k)]; }
  bool mouse(int b) const { return b >= 0 && b < 3 && mouse_held_[b]; }
  bool mouse_down(int b) const { return b >= 0 && b < 3 && mouse_down_[b]; }
  bool mouse_up(int b) const { return b >= 0 && b < 3 && mouse_up_[b]; }
  Vector2 mouse_position() const { return mouse_position_; }
  Vector3 accel() const { return acceleration_; }

 private:
  static size_t Index(KeyCode k) { return static_cast<size_t>(k); }
  void Apply(const InputEvent& e);
  float KeyAxis(InputAction neg, InputAction pos) const;
  // "Horizontal" or "Vertical" from the keys (smoothed unless raw); 0 for other names.
  float KeyAxis(std::string_view name, bool raw) const;

  static constexpr size_t kKeys = static_cast<size_t>(KeyCode::kCount);
  InputSource* source_ = nullptr;
  InputBindings bindings_;
  bool reverse_ = false;
  std::vector<InputEvent> events_;
  std::array<bool, kKeys> held_{}, down_{}, up_{};
  std::array<bool, 3> mouse_held_{}, mouse_down_{}, mouse_up_{};
  Vector2 mouse_position_, mouse_delta_, scroll_;
  Vector3 acceleration_{0, 0, -1};
  std::vector<Touch> touches_;
  // Scratch lists of BeginFrame, kept so a frame with fingers down allocates nothing.
  std::vector<Touch> previous_touches_;
  std::vector<int> began_;
  std::vector<std::pair<int, Vector2>> ended_;
  FlatMap<int, Vector2> finger_positions_{10};   // fingers down now
  FlatMap<int, Vector2> lifted_next_frame_{10};  // went down and up within one frame: where lifted
  FlatMap<std::string, float> analog_{8};
  float horizontal_ = 0, vertical_ = 0;  // smoothed keyboard axes
};

}  // namespace rl
