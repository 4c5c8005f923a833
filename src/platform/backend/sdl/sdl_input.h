#pragma once
// The player's devices as the engine's input source, read from SDL's event queue once per
// frame (the engine polls at the start of each frame). The game's input state is built only
// from events, never from SDL's own keyboard or touch state, so events pushed by tests count
// exactly like real ones.
//
//  keyboard   keys map to KeyCode by symbol (letters, digits, arrows, space, return, escape,
//             backspace, tab, left shift and control, F1, F2, F3, F11, F12); auto-repeat is
//             ignored; the phone back button is escape; Alt+Return is sent as F11 (both toggle
//             fullscreen), not as Return. The engine derives "Horizontal"/"Vertical"
//             from the arrows and WASD.
//  mouse      position in drawable pixels from the bottom-left; buttons 0 left, 1 right,
//             2 middle; the wheel scrolls. On the device platforms the left button also acts
//             as finger 0 (down, move while held, up), and mouse events SDL makes up from
//             touches are dropped there so a finger does not count twice.
//  touch      SDL fingers become touches with small ids: the lowest id not in use when the
//             finger goes down, kept until it lifts; positions in drawable pixels.
//  gamepads   hot-plugged game controllers (SDL's mappings, plus a gamecontrollerdb.txt the
//             player adds, see AddMappings). Left stick x -> axis "Horizontal"; right trigger
//             minus left trigger -> axis "Vertical", both past the player's dead zone
//             (InputBindings); every button -> its own key (kPadA ...) for the actions bound to
//             it (camera Y, recover Back, pause Start, hand brake X by default); as well, the
//             D-pad -> the arrows, A -> Return and B -> escape for the menus, and both shoulder
//             buttons held together -> kPadShoulderChord, always the screenshot whatever the
//             bindings say. Unplugging one returns both axes to 0.
//             Rumble shakes every pad unless the player switched it off.
//  tilt       there is no accelerometer on a desktop, so on the device platforms a stand-in
//             feeds acceleration: the left stick's x, or else the keys Left/A and Right/D,
//             which tilt the "device" 45 degrees to that side. The reading is
//             (x, 0, -sqrt(1 - x^2)) in units of gravity: lying flat, rolled by x.
//  window     closing it asks the application to quit; a size change updates Screen; a
//             move to another display updates the refresh rate frames are paced to;
//             minimising (or a phone app going to the background) pauses the application.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/engine/input.h"

namespace rl {

class SdlWindow;

class SdlInput : public InputSource {
 public:
  // `window` gives the scale from window to drawable coordinates; without one they are equal.
  explicit SdlInput(SdlWindow* window = nullptr);
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Drains SDL's event queue.
  void Poll(std::vector<InputEvent>& out) override;
  // One event's worth of input, for Poll.
  void Translate(const SDL_Event& event, std::vector<InputEvent>& out);

  static KeyCode MapKey(SDL_Keycode key);
  // Both motors of every pad at strength 0..1 for `seconds`; nothing when rumble is off.
  void Rumble(float strength, float seconds);
  // Reads SDL mappings (gamecontrollerdb.txt) from `file` when it exists; returns how many.
  static int AddMappings(const std::filesystem::path& file);
  int connected_controllers() const { return static_cast<int>(controllers_.size()); }

 private:
  Vector2 MousePixels(int x, int y) const;
  void Mouse(const SDL_Event& e, std::vector<InputEvent>& out);
  void Finger(const SDL_Event& e, std::vector<InputEvent>& out);
  void Controller(const SDL_Event& e, std::vector<InputEvent>& out);
  void Window(const SDL_Event& e);
  void UpdateTilt(std::vector<InputEvent>& out);
  int FreeFingerId() const;

  SdlWindow* window_;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  std::map<SDL_FingerID, int> fingers_;  // SDL finger -> engine finger id
  bool mouse_finger_ = false;            // the mouse holds finger 0 (device platforms)
  float left_trigger_ = 0, right_trigger_ = 0;
  float stick_x_ = 0;
  bool left_shoulder_ = false, right_shoulder_ = false;
  bool tilt_left_ = false, tilt_right_ = false;
  bool alt_return_ = false;  // Return went down with Alt, as F11
  float last_tilt_ = 0;
};

}  // namespace rl
