/*
 * Turns SDL events into the engine's InputEvent list and, for window, quit and app-state events,
 * into direct calls on Application, Screen and Engine. Poll hands each queued event to Translate,
 * which treats keys itself and passes the rest to one handler per kind of device; the handlers
 * append to the caller's list, so output keeps SDL's order. Members carry what a single event
 * can't tell: which fingers are down, the last trigger and stick values, the held shoulder buttons
 * and tilt keys. The keyboard and controller paths meet in UpdateTilt, so each updates its member
 * before calling it.
 */
#include "platform/backend/sdl/sdl_input.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

// Used as the x of the tilt reading; at this value UpdateTilt's z comes out equally large,
// -0.7071, which is gravity split evenly between the two axes.
constexpr float kKeyTilt = 0.70710678f;  // sin 45 degrees

// Stick travel past the player's dead zone, rescaled so the usable range still reaches +-1.
float StickValue(Sint16 raw) {
  const float zone = Input::Bindings().dead_zone();
  // Sint16 goes down to -32768, which divides to slightly below -1, so the clamp is needed for
  // full left travel.
  const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  const float mag = std::fabs(v);
  if (mag < zone) return 0;
  // With a dead zone of 0.2, a raw value of 16384 gives mag 0.5 and a result of (0.5 - 0.2) / 0.8
  // = 0.375. Output starts from 0 at the zone's edge instead of jumping to 0.2, and copysign puts
  // the direction back.
  return std::copysign((mag - zone) / (1 - zone), v);
}

KeyCode PadKey(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return KeyCode::kPadA;
    case SDL_CONTROLLER_BUTTON_B:
      return KeyCode::kPadB;
    case SDL_CONTROLLER_BUTTON_X:
      return KeyCode::kPadX;
    case SDL_CONTROLLER_BUTTON_Y:
      return KeyCode::kPadY;
    case SDL_CONTROLLER_BUTTON_BACK:
      return KeyCode::kPadBack;
    case SDL_CONTROLLER_BUTTON_START:
      return KeyCode::kPadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return KeyCode::kPadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return KeyCode::kPadRightShoulder;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return KeyCode::kPadLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return KeyCode::kPadRightStick;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return KeyCode::kPadDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return KeyCode::kPadDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return KeyCode::kPadDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return KeyCode::kPadDpadRight;
    default:
      return KeyCode::kNone;
  }
}

InputEvent Make(InputEvent::Type type) {
  InputEvent e;
  e.type = type;
  return e;
}

InputEvent Key(bool down, KeyCode key) {
  InputEvent e = Make(down ? InputEvent::Type::kKeyDown : InputEvent::Type::kKeyUp);
  e.key = key;
  return e;
}

// A single axis value travels in the x component of the event's vector.
InputEvent Axis(const char* name, float value) {
  InputEvent e = Make(InputEvent::Type::kAxis);
  e.axis = name;
  e.value = {value, 0, 0};
  return e;
}

// `id` is a button index for mouse down and up, a finger id for touches, and 0 for mouse moves.
InputEvent Pointer(InputEvent::Type type, int id, Vector2 position) {
  InputEvent e = Make(type);
  e.id = id;
  e.position = position;
  return e;
}

// The comma expressions set *right and then return true. For other keys *right is left untouched,
// so read it only after a true result.
bool IsTiltKey(SDL_Keycode k, bool* right) {
  if (k == SDLK_LEFT || k == SDLK_a) return (*right = false), true;
  if (k == SDLK_RIGHT || k == SDLK_d) return (*right = true), true;
  return false;
}

}  // namespace

// The window is borrowed, not owned: MousePixels and Window use the pointer on later events, so it
// must outlive this object or be null.
SdlInput::SdlInput(SdlWindow* window) : window_(window) {}

SdlInput::~SdlInput() {
  for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
}

KeyCode SdlInput::MapKey(SDL_Keycode key) {
  // The offset arithmetic needs the letters in KeyCode to be consecutive from kA, and the digits
  // below consecutive from kAlpha0. SDLK_c, for example, becomes kA + 2.
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::kA) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::kAlpha0) + (key - SDLK_0));
  switch (key) {
    case SDLK_SPACE:
      return KeyCode::kSpace;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return KeyCode::kEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::kReturn;
    case SDLK_BACKSPACE:
      return KeyCode::kBackspace;
    case SDLK_TAB:
      return KeyCode::kTab;
    case SDLK_LEFT:
      return KeyCode::kLeftArrow;
    case SDLK_RIGHT:
      return KeyCode::kRightArrow;
    case SDLK_UP:
      return KeyCode::kUpArrow;
    case SDLK_DOWN:
      return KeyCode::kDownArrow;
    case SDLK_LSHIFT:
      return KeyCode::kLeftShift;
    case SDLK_LCTRL:
      return KeyCode::kLeftControl;
    case SDLK_RSHIFT:
      return KeyCode::kRightShift;
    case SDLK_RCTRL:
      return KeyCode::kRightControl;
    case SDLK_LALT:
      return KeyCode::kLeftAlt;
    case SDLK_RALT:
      return KeyCode::kRightAlt;
    case SDLK_F1:
      return KeyCode::kF1;
    case SDLK_F2:
      return KeyCode::kF2;
    case SDLK_F3:
      return KeyCode::kF3;
    case SDLK_F11:
      return KeyCode::kF11;
    case SDLK_F12:
      return KeyCode::kF12;
    default:
      return KeyCode::kNone;
  }
}

// Appends to `out` without clearing it, and returns once the queue is empty.
void SdlInput::Poll(std::vector<InputEvent>& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e, out);
}

// Scales window coordinates to Screen pixels and flips y, since SDL counts y down from the top. In
// a 1280x720 window with a 2560x1440 Screen, the point (320, 180) has scale 2 and becomes (640,
// 1440 - 360) = (640, 1080).
Vector2 SdlInput::MousePixels(int x, int y) const {
  float sx = 1, sy = 1;
  if (window_) {
    int ww = 0, wh = 0;
    window_->WindowSize(&ww, &wh);
    // A zero size would divide by zero; the scale then stays at 1.
    if (ww > 0 && wh > 0) {
      sx = static_cast<float>(Screen::width()) / static_cast<float>(ww);
      sy = static_cast<float>(Screen::height()) / static_cast<float>(wh);
    }
  }
  return {static_cast<float>(x) * sx,
          static_cast<float>(Screen::height()) - static_cast<float>(y) * sy};
}

void SdlInput::Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      const bool down = e.type == SDL_KEYDOWN;
      KeyCode key = MapKey(e.key.keysym.sym);
      // Alt+Return is the other fullscreen chord; it must not also press a menu button. The
      // release follows the press even when Alt was let go first.
      if (key == KeyCode::kReturn && (down ? (e.key.keysym.mod & KMOD_ALT) != 0 : alt_return_)) {
        // Remembers the press so that its release is sent as F11 too; the release clears it.
        // Without this, letting go of Alt first would leave F11 down and send a Return release
        // that had no press.
        alt_return_ = down;
        key = KeyCode::kF11;
      }
      // A key with no KeyCode sends nothing. The tilt test below looks at the SDL symbol instead,
      // so Left, Right, A and D give both their key event and a tilt.
      if (key != KeyCode::kNone) out.push_back(Key(down, key));
      bool right = false;
      if (Application::isMobilePlatform() && IsTiltKey(e.key.keysym.sym, &right)) {
        (right ? tilt_right_ : tilt_left_) = down;
        UpdateTilt(out);
      }
      break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      Mouse(e, out);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      Finger(e, out);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      Controller(e, out);
      break;
    case SDL_WINDOWEVENT:
      // Takes no event list: window changes act on Screen and the engine directly.
      Window(e);
      break;
    case SDL_QUIT:
      Application::Quit();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      // These events can arrive while there is no current engine; then there is nothing to pause.
      if (Engine* engine = Engine::Current())
        engine->PauseApplication(e.type == SDL_APP_WILLENTERBACKGROUND);
      break;
    default:
      break;
  }
}

void SdlInput::Mouse(const SDL_Event& e, std::vector<InputEvent>& out) {
  const bool device = Application::isMobilePlatform();
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      if (device && e.motion.which == SDL_TOUCH_MOUSEID) return;
      const Vector2 p = MousePixels(e.motion.x, e.motion.y);
      out.push_back(Pointer(InputEvent::Type::kMouseMove, 0, p));
      // The flag is set only on the device platforms, so elsewhere a drag stays a plain mouse
      // move.
      if (mouse_finger_) out.push_back(Pointer(InputEvent::Type::kTouchMove, 0, p));
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (device && e.button.which == SDL_TOUCH_MOUSEID) return;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                         : e.button.button == SDL_BUTTON_RIGHT  ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
      // Extra buttons, such as the side ones, are dropped before the move event is sent.
      if (button < 0) return;
      const Vector2 p = MousePixels(e.button.x, e.button.y);
      // Where the press happened, so a click without motion lands on the right spot.
      out.push_back(Pointer(InputEvent::Type::kMouseMove, 0, p));
      out.push_back(
          Pointer(down ? InputEvent::Type::kMouseDown : InputEvent::Type::kMouseUp, button, p));
      // Comparing with the flag keeps touches paired: a release with no press before it sends no
      // kTouchUp, and a second press sends no second kTouchDown.
      if (device && button == 0 && down != mouse_finger_) {
        mouse_finger_ = down;
        out.push_back(
            Pointer(down ? InputEvent::Type::kTouchDown : InputEvent::Type::kTouchUp, 0, p));
      }
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (device && e.wheel.which == SDL_TOUCH_MOUSEID) return;
      // A flipped wheel reports its amounts with the opposite sign; multiplying by -1 gives one
      // convention, so a flipped preciseY of 1.5 is sent as -1.5.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      InputEvent s = Make(InputEvent::Type::kScroll);
      s.value = {e.wheel.preciseX * flip, e.wheel.preciseY * flip, 0};
      out.push_back(s);
      return;
    }
    default:
      return;
  }
}

// Tries ids upward from 0. With ids 0, 1 and 2 down and 1 lifted, the next finger gets 1. The loop
// ends because only finitely many ids are taken.
int SdlInput::FreeFingerId() const {
  for (int id = 0;; ++id) {
    // Id 0 belongs to the mouse while its left button is held, though it has no entry in fingers_.
    if (id == 0 && mouse_finger_) continue;
    const bool taken = std::any_of(fingers_.begin(), fingers_.end(),
                                   [id](const auto& kv) { return kv.second == id; });
    if (!taken) return id;
  }
}

void SdlInput::Finger(const SDL_Event& e, std::vector<InputEvent>& out) {
  // Drops touches SDL makes from the mouse; Mouse already produces finger 0 for it.
  if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
  // SDL gives finger positions as fractions of the window from the top left. On a 2560x1440
  // Screen, (0.25, 0.25) becomes (640, 1080), the same space as MousePixels.
  const Vector2 p{e.tfinger.x * static_cast<float>(Screen::width()),
                  (1 - e.tfinger.y) * static_cast<float>(Screen::height())};
  const SDL_FingerID finger = e.tfinger.fingerId;
  auto it = fingers_.find(finger);
  if (e.type == SDL_FINGERDOWN) {
    if (it != fingers_.end()) return;  // already down: a repeated event
    const int id = FreeFingerId();
    fingers_[finger] = id;
    out.push_back(Pointer(InputEvent::Type::kTouchDown, id, p));
    return;
  }
  if (it == fingers_.end()) return;  // moved or lifted without going down first
  if (e.type == SDL_FINGERMOTION) {
    out.push_back(Pointer(InputEvent::Type::kTouchMove, it->second, p));
  } else {
    out.push_back(Pointer(InputEvent::Type::kTouchUp, it->second, p));
    // Erasing frees the id for the next finger, and must come after the event that reads it.
    fingers_.erase(it);
  }
}

void SdlInput::Controller(const SDL_Event& e, std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
      if (!gc) return;
      // When a device is added, `which` is a device index, but the removal event carries an
      // instance id. The map is keyed by the instance id so that removal can find the entry.
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
      if (controllers_.count(id)) {
        // SDL counts opens of the same controller, so this close gives back only the extra one and
        // the stored handle stays open.
        SDL_GameControllerClose(gc);  // SDL reports controllers present at start-up twice
      } else {
        controllers_[id] = gc;
      }
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(e.cdevice.which);
      if (it == controllers_.end()) return;
      SDL_GameControllerClose(it->second);
      controllers_.erase(it);
      left_trigger_ = right_trigger_ = stick_x_ = 0;
      left_shoulder_ = right_shoulder_ = false;
      out.push_back(Axis("Horizontal", 0));
      out.push_back(Axis("Vertical", 0));
      // Runs after stick_x_ is cleared, so the tilt falls back to whatever the keys say.
      UpdateTilt(out);
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto axis = static_cast<SDL_GameControllerAxis>(e.caxis.axis);
      if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        stick_x_ = StickValue(e.caxis.value);
        out.push_back(Axis("Horizontal", stick_x_));
        UpdateTilt(out);
      } else if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ||
                 axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
        // Triggers have no negative side, so anything below 0 is cut off.
        const float v = std::max(0.0f, StickValue(e.caxis.value));
        (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? right_trigger_ : left_trigger_) = v;
        // One event carries one trigger, hence the two stored values. Right 0.75 and left 0.25
        // give 0.5; both fully pressed cancel to 0.
        out.push_back(Axis("Vertical", right_trigger_ - left_trigger_));
      }
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      // Every button is itself, for the actions bound to it (InputBindings)...
      if (const KeyCode pad = PadKey(e.cbutton.button); pad != KeyCode::kNone)
        out.push_back(Key(down, pad));
      // ...and the D-pad, A and B walk, press and leave the menus as the arrows, Return and
      // escape do (see MenuFocus).
      switch (e.cbutton.button) {
        // These come in addition to the pad's own key: pressing A sends kPadA and then kReturn.
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          out.push_back(Key(down, KeyCode::kLeftArrow));
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          out.push_back(Key(down, KeyCode::kRightArrow));
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          out.push_back(Key(down, KeyCode::kUpArrow));
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          out.push_back(Key(down, KeyCode::kDownArrow));
          break;
        case SDL_CONTROLLER_BUTTON_A:
          out.push_back(Key(down, KeyCode::kReturn));
          break;
        default:
          break;
      }
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) out.push_back(Key(down, KeyCode::kEscape));
      // Both shoulder buttons together take a screenshot: no single button is spared for it,
      // and the pair is not pressed by accident while driving. The chord is its own code, so
      // it stays the screenshot whatever the keyboard bindings say.
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ||
          e.cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) {
        const bool was = left_shoulder_ && right_shoulder_;
        (e.cbutton.button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ? left_shoulder_
                                                                : right_shoulder_) = down;
        const bool now = left_shoulder_ && right_shoulder_;
        // Only a change of the pair is sent. Left down sends nothing, right down then sends the
        // press, releasing either sends the release, and letting go of the other sends nothing
        // more.
        if (now != was) out.push_back(Key(now, InputBindings::kScreenshotChord));
      }
      return;
    }
    default:
      return;
  }
}

void SdlInput::Rumble(float strength, float seconds) {
  if (!Input::Bindings().rumble()) return;
  // Out-of-range strengths are clamped before the cast to 16 bits; 0.5 becomes 32767 after
  // truncation.
  const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
  // One call lasts at most two seconds: a request for 5 becomes 2000 ms.
  const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0f, 2.0f) * 1000.0f);
  for (auto& [id, controller] : controllers_)
    SDL_GameControllerRumble(controller, level, level, ms);
}

int SdlInput::AddMappings(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload reports trouble without throwing, and a missing file is an ordinary
  // case that returns 0 without a log line.
  if (!std::filesystem::is_regular_file(file, ec)) return 0;
  const int added = SDL_GameControllerAddMappingsFromFile(file.c_str());
  // SDL signals failure with -1; callers see 0 instead, and the warning tells it apart from a file
  // that added nothing.
  if (added < 0) {
    Log::Warning("Pad mappings " + file.string() + " not read: " + SDL_GetError());
    return 0;
  }
  Log::Info("Pad mappings: " + std::to_string(added) + " from " + file.string());
  return added;
}

void SdlInput::UpdateTilt(std::vector<InputEvent>& out) {
  if (!Application::isMobilePlatform()) return;
  // Holding both sides cancels to 0, which is level.
  const float keys = (tilt_right_ ? kKeyTilt : 0.0f) - (tilt_left_ ? kKeyTilt : 0.0f);
  // StickValue returns exactly 0 inside the dead zone, so a resting stick leaves the tilt to the
  // keys and any travel past the zone overrides them.
  const float x = stick_x_ != 0 ? stick_x_ : keys;
  // Sends a reading only when it changes. last_tilt_ starts at 0, so no event comes before the
  // first real tilt.
  if (x == last_tilt_) return;
  last_tilt_ = x;
  InputEvent a = Make(InputEvent::Type::kAcceleration);
  // Keeps the vector at length 1: x = 0.6 gives z = -0.8, and x = 1 gives z = 0. The max guards
  // the square root against a rounding error below 0.
  a.value = {x, 0, -std::sqrt(std::max(0.0f, 1 - x * x))};
  out.push_back(a);
}

void SdlInput::Window(const SDL_Event& e) {
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (window_) {
        int w = 0, h = 0;
        // Asks for the drawable size because the event itself carries window coordinates, which
        // are smaller on high-density screens.
        window_->DrawableSize(&w, &h);
        Screen::SetResolution(w, h);
      }
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      if (Engine* engine = Engine::Current(); engine && window_)
        engine->application().refresh_rate = window_->RefreshRate();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Application::Quit();
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      // SDL also sends RESTORED when a maximised window returns to normal size. Comparing with the
      // current state avoids a second pause or resume call when nothing changes.
      if (Engine* engine = Engine::Current())
        if (engine->application().paused != (e.window.event == SDL_WINDOWEVENT_MINIMIZED))
          engine->PauseApplication(e.window.event == SDL_WINDOWEVENT_MINIMIZED);
      break;
    default:
      break;
  }
}

}  // namespace rl
