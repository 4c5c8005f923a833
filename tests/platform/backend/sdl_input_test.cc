/*
 * Feeds made-up SDL events and virtual joysticks to the SDL input code and checks what the
 * engine's Input reports. Events wait in SDL's queue until Frame runs, so each test pushes events,
 * runs a frame and then reads the state. Presses and releases are reported for a single frame,
 * which makes the number of frames between steps matter. The first fixture runs as a desktop, and
 * the one derived from it runs as Android, where mouse, keys and stick stand in for touch and
 * tilt.
 */
#include "platform/backend/sdl/sdl_input.h"

#include <SDL.h>

#include <utility>

#include "offscreen_fixture.h"
#include "platform/engine/application.h"

namespace rl::testing {
namespace {

// Synthetic SDL events go through SDL's own queue, as a device's would, and the engine's
// input state is read after a frame.
class SdlInputTest : public OffscreenFixture {
 protected:
  // SDL copies the event into its queue, so the local one may go. A result of 1 means queued, 0
  // filtered out and below 0 an error. The ASSERT leaves only this helper on failure, and the
  // calling test carries on.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // Sets the key symbol but no modifiers, so a test of a chord has to build its own event.
  static void Key(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    Push(e);
  }
  // Coordinates are window pixels counted from the top left, as SDL gives them. Input reports y
  // from the bottom.
  static void MouseButton(Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  static void MouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  // SDL gives finger positions as fractions of the window, 0 to 1 with y downwards, and the finger
  // number may be any value.
  static void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Push(e);
  }
  // Sticks use the range -32768 to 32767. Triggers of a game controller go from 0 at rest to
  // 32767.
  static void ControllerAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    Push(e);
  }
  static void ControllerButton(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(button);
    Push(e);
  }
  // Runs one engine frame of a sixtieth of a second, in which the queued events are taken in.
  void Frame() { engine_->Frame(1.0f / 60.0f); }
};

TEST_F(SdlInputTest, KeysMapToKeyCodesAndDriveTheKeyboardAxes) {
  Key(SDLK_a, true);
  Key(SDLK_ESCAPE, true);
  Key(SDLK_UP, true);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kA));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kEscape));
  EXPECT_TRUE(Input::GetKey(KeyCode::kUpArrow));
  EXPECT_LT(Input::GetAxis("Horizontal"), 0);  // A steers left
  EXPECT_GT(Input::GetAxis("Vertical"), 0);

  // Auto-repeat is not a new press; release ends it.
  Key(SDLK_a, true, true);
  // GetKeyDown holds for the frame of the press only, while GetKey stays true until the release.
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::kA));
  EXPECT_TRUE(Input::GetKey(KeyCode::kA));
  Key(SDLK_a, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::kA));
  EXPECT_FALSE(Input::GetKey(KeyCode::kA));

  struct Case {
    SDL_Keycode sdl;
    KeyCode key;
  };
  // Some keys share a code: the Android back key acts as Escape and the keypad's Enter as Return.
  // A key without a mapping gives kNone.
  for (const Case c : {Case{SDLK_z, KeyCode::kZ},
                       {SDLK_0, KeyCode::kAlpha0},
                       {SDLK_9, KeyCode::kAlpha9},
                       {SDLK_SPACE, KeyCode::kSpace},
                       {SDLK_AC_BACK, KeyCode::kEscape},
                       {SDLK_KP_ENTER, KeyCode::kReturn},
                       {SDLK_LSHIFT, KeyCode::kLeftShift},
                       {SDLK_F3, KeyCode::kF3},
                       {SDLK_F11, KeyCode::kF11},
                       {SDLK_F12, KeyCode::kF12},
                       {SDLK_CAPSLOCK, KeyCode::kNone}})
    EXPECT_EQ(SdlInput::MapKey(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
}

TEST_F(SdlInputTest, TheMouseReportsPixelsFromTheBottomLeftButtonsAndTheWheel) {
  MouseMove(100, 30);
  MouseButton(SDL_BUTTON_RIGHT, true, 100, 30);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The wheel movement is given both as a whole number and as a fraction, and the two agree, as
  // they would for a real wheel.
  wheel.wheel.y = 2;
  wheel.wheel.preciseY = 2;
  Push(wheel);
  Frame();
  EXPECT_EQ(Input::mousePosition().x, 100);
  // SDL counts y down from the top, so 30 from the top becomes kHeight - 30.
  EXPECT_EQ(Input::mousePosition().y, kHeight - 30);
  // Button 1 is the right one and 0 the left, which differs from SDL's own numbering.
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // Two notches give 0.2, that is 0.1 for each.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  // On the desktop the mouse is no finger.
  MouseButton(SDL_BUTTON_LEFT, true, 10, 10);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, FingersGetSmallIdsThatAreReusedOnceLifted) {
  // The large numbers stand for SDL's arbitrary finger ids, which must come out as 0 and 1 in
  // order of touching.
  Finger(SDL_FINGERDOWN, 7001, 0.25f, 0.25f);
  Finger(SDL_FINGERDOWN, 9002, 0.75f, 0.5f);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kBegan);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, kWidth * 0.25f);
  // A finger a quarter of the way down is three quarters of the way up.
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.y, kHeight * 0.75f);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

  Finger(SDL_FINGERMOTION, 7001, 0.5f, 0.25f);
  Finger(SDL_FINGERUP, 9002, 0.75f, 0.5f);
  Frame();
  // A lifted finger is still listed for the frame in which it ends, so the count stays at 2. Its
  // id is free for the next frame.
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kMoved);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, kWidth * 0.25f);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::kEnded);

  Finger(SDL_FINGERDOWN, 1234, 0.1f, 0.1f);    // takes the freed id 1, not 2
  Finger(SDL_FINGERMOTION, 5555, 0.1f, 0.1f);  // never went down: ignored
  Frame();
  // The first finger, still down, and the new one. The stray motion has added nothing.
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::kBegan);
}

TEST_F(SdlInputTest, GamepadStickAndTriggersAreAxesAndItsButtonsKeys) {
  ControllerAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  ControllerAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  // Half of the left trigger's travel, pressed together with the full right one to show that the
  // two are subtracted.
  ControllerAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16383);
  ControllerButton(SDL_CONTROLLER_BUTTON_Y, true);
  ControllerButton(SDL_CONTROLLER_BUTTON_B, true);
  ControllerButton(SDL_CONTROLLER_BUTTON_BACK, true);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kPadBack));
  EXPECT_TRUE(Input::GetActionDown(InputAction::kRecover)) << "Back recovers by default";
  // The right trigger gives 1. The left is at 0.5, and with a dead zone of 0.15 the rest is
  // stretched back to 0 to 1: 0.35 / 0.85 is about 0.41, so the axis reads about 0.59.
  EXPECT_NEAR(Input::GetAxis("Vertical"), 1 - (0.5f - 0.15f) / 0.85f, 1e-3);
  EXPECT_TRUE(Input::GetActionDown(InputAction::kCamera)) << "Y is the camera by default";
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kEscape));
  EXPECT_EQ(Input::acceleration(), (Vector3{0, 0, -1})) << "no tilt stand-in on the desktop";

  // 3000 of 32767 is about 0.09, below the dead zone of 0.15, so the axis must be exactly 0.
  ControllerAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
  ControllerButton(SDL_CONTROLLER_BUTTON_Y, false);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::kPadY));

  // The D-pad and A walk and press the menus.
  const std::pair<SDL_GameControllerButton, KeyCode> menu_keys[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KeyCode::kLeftArrow},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KeyCode::kRightArrow},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, KeyCode::kUpArrow},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KeyCode::kDownArrow},
      {SDL_CONTROLLER_BUTTON_A, KeyCode::kReturn}};
  // Each button gets a frame for the press and one for the release, since both edges are checked.
  for (const auto& [button, key] : menu_keys) {
    ControllerButton(button, true);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(key)) << button;
    ControllerButton(button, false);
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(key)) << button;
  }
}

TEST_F(SdlInputTest, AltReturnIsTheFullscreenKeyNotReturn) {
  // Built by hand because Key cannot set the Alt modifier.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  Push(e);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kF11));
  EXPECT_FALSE(Input::GetKey(KeyCode::kReturn)) << "no menu button is pressed by the chord";
  // This event carries no Alt, so the input has to remember that the press became F11 and release
  // that key. Otherwise F11 would stay held and Return would get a release without a press.
  Key(SDLK_RETURN, false);  // Alt already let go: still the chord's release
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::kF11));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::kReturn));
  Key(SDLK_RETURN, true);  // plain Return again
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kReturn));
  EXPECT_FALSE(Input::GetKey(KeyCode::kF11));
}

// A pad as SDL's virtual joystick: it is opened as a game controller, its buttons reach the
// actions bound to them, the dead zone is the player's, and the game's rumble reaches its motors.
struct VirtualPad {
  // Static, because the callback is a plain function and its user pointer is not used. The values
  // stay until the next rumble or until a test clears them.
  static inline Uint16 low = 0, high = 0;
  // Only records the strength of the two motors. Returning 0 tells SDL that the rumble worked.
  static int Rumble(void*, Uint16 l, Uint16 h) {
    low = l;
    high = h;
    return 0;
  }
};

TEST_F(SdlInputTest, AVirtualPadsButtonsTriggersDeadZoneAndRumbleGoThroughTheBindings) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Ridgeline test pad";
  desc.Rumble = &VirtualPad::Rumble;
  // The offscreen window never has the focus, which SDL otherwise waits for.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Returns a device index, or a negative number on failure. The index is needed again to detach
  // the pad.
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  // The test's own handle, next to the one the input opens. It has to be closed again at the end.
  SDL_Joystick* joystick = SDL_JoystickOpen(index);  // to move its controls
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(index));
  Frame();  // the input opens the pad it was told about
  ASSERT_EQ(backend_->input().connected_controllers(), 1);
  // Setting a virtual button only stores the new state. SDL_JoystickUpdate turns it into events
  // and the frame then hands them to Input, so the order of the three calls matters.
  const auto press = [&](SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
    SDL_JoystickUpdate();
    Frame();
  };
  press(SDL_CONTROLLER_BUTTON_Y, true);
  EXPECT_TRUE(Input::GetActionDown(InputAction::kCamera)) << "Y is the camera by default";
  press(SDL_CONTROLLER_BUTTON_Y, false);
  InputAction taken;
  // Binding replaces the action's key in the pad slot. A also works as Return in the menus, and
  // that must survive the change.
  ASSERT_TRUE(Input::Bindings().Bind(InputAction::kHandBrake, InputBindings::kPadSlot,
                                     KeyCode::kPadA, &taken));
  press(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(Input::GetAction(InputAction::kHandBrake)) << "A rebound to the hand brake";
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kReturn)) << "and still presses menu buttons";
  press(SDL_CONTROLLER_BUTTON_A, false);

  // The right trigger is the analogue throttle; under the dead zone it is nothing.
  Input::Bindings().set_dead_zone(0.5f);
  // A trigger on a plain joystick axis reads its whole range: -32768 is released.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -6554);  // 0.4
  // (-6554 + 32768) / 65535 is 0.4, which is under the dead zone of 0.5.
  SDL_JoystickUpdate();
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 19660);  // 0.8
  SDL_JoystickUpdate();
  Frame();
  // (19660 + 32768) / 65535 is 0.8. Stretched past the dead zone that is (0.8 - 0.5) / 0.5 = 0.6.
  EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 0.6f, 0.01f);

  Application::Rumble(0.5f, 0.1f);
  // A strength of 0.5 is half of the 16-bit range, 65535, and both motors get the same value.
  EXPECT_NEAR(VirtualPad::low, 32767, 2);
  EXPECT_EQ(VirtualPad::high, VirtualPad::low);
  // Cleared first, so that a rumble that still got through would leave a value other than 0.
  VirtualPad::low = 0;
  Input::Bindings().set_rumble(false);
  Application::Rumble(1, 0.1f);
  EXPECT_EQ(VirtualPad::low, 0) << "rumble switched off";

  // The test's handle is closed before the pad is detached. The frame after that lets the input
  // learn of the removal and drop its own.
  SDL_JoystickClose(joystick);
  SDL_JoystickDetachVirtual(index);
  Frame();
  EXPECT_EQ(backend_->input().connected_controllers(), 0);
}

TEST_F(SdlInputTest, BothShoulderButtonsTogetherAreTheScreenshotWhateverTheBindings) {
  // The player moved the screenshot to F1 and gave F12 to the camera: the chord still takes
  // the picture and never switches the camera.
  InputAction taken;
  // Slot 0 is emptied and bound to F1, so F12 no longer means the screenshot when the camera takes
  // it. Had the chord been passed on as F12, it would now switch the camera.
  Input::Bindings().Clear(InputAction::kScreenshot, 0);
  ASSERT_TRUE(Input::Bindings().Bind(InputAction::kScreenshot, 0, KeyCode::kF1, &taken));
  ASSERT_TRUE(Input::Bindings().Bind(InputAction::kCamera, 1, KeyCode::kF12, &taken));
  ControllerButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  Frame();
  EXPECT_FALSE(Input::GetAction(InputAction::kScreenshot)) << "one shoulder alone is no screenshot";
  ControllerButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  Frame();
  EXPECT_TRUE(Input::GetActionDown(InputAction::kScreenshot));
  EXPECT_FALSE(Input::GetAction(InputAction::kCamera)) << "the chord is not F12";
  EXPECT_FALSE(Input::GetKey(KeyCode::kF12));
  ControllerButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
  Frame();
  // The chord has a key code of its own, which ends as soon as one of the two shoulders is let go.
  EXPECT_TRUE(Input::GetKeyUp(InputBindings::kScreenshotChord));
  EXPECT_FALSE(Input::GetAction(InputAction::kScreenshot));
  // The right shoulder has been held all along, so pressing the left one again completes the chord
  // and counts as a new press.
  ControllerButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);  // pressed again: a second picture
  Frame();
  EXPECT_TRUE(Input::GetActionDown(InputAction::kScreenshot));
  // The bindings are reached through Input and not owned by this test, so they are put back to
  // their defaults.
  Input::Bindings().Reset();
}

TEST_F(SdlInputTest, AControllerPluggedInIsOpenedAndUnpluggingItCentresTheAxes) {
  // SDL drops stick motion while no window has the keyboard focus; an offscreen one never does.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const int index = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  Frame();
  EXPECT_EQ(backend_->input().connected_controllers(), 1);
  // Looks up a joystick that is already open and does not open one. It works only after the frame
  // in which the input opened the pad, and there is nothing to close here.
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(stick, nullptr);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768), 0)
      << SDL_GetError();
  // SDL_JoystickUpdate is not called here, so the motion has to come in through the frames' own
  // event handling. Two are run before the axis is read.
  Frame();
  Frame();
  // The value must be exactly -1. Dividing -32768 by 32767 would give about -1.00003, which is
  // outside the tolerance of this check.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -1);

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  Frame();
  EXPECT_EQ(backend_->input().connected_controllers(), 0);
  // The stick was never moved back, so its last value must be dropped with the pad. Otherwise the
  // game would go on steering left.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
}

TEST_F(SdlInputTest, ClosingTheWindowAsksTheGameToQuit) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  Frame();
  // Closing the window only raises a request. The frame itself still runs to its end.
  EXPECT_TRUE(Application::quitRequested());
}

TEST_F(SdlInputTest, ResizingTheWindowResizesTheScreenAndThePicture) {
  SDL_SetWindowSize(backend_->window().window(), 200, 120);
  // A single Draw must both notice the new size and produce a picture of that size.
  Draw();
  EXPECT_EQ(Screen::width(), 200);
  EXPECT_EQ(Screen::height(), 120);
  EXPECT_EQ(renderer().width(), 200);
  EXPECT_EQ(renderer().height(), 120);
}

class DeviceInputTest : public SdlInputTest {
 protected:
  RuntimePlatform Platform() const override { return RuntimePlatform::kAndroid; }
};

TEST_F(DeviceInputTest, TheMouseIsFingerZeroAndMadeUpMouseEventsAreDropped) {
  MouseButton(SDL_BUTTON_LEFT, true, 40, 20);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kBegan);
  EXPECT_EQ(Input::GetTouch(0).position.y, kHeight - 20);

  // A real finger meanwhile gets id 1; SDL's mouse copy of it counts for nothing.
  Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f);
  SDL_Event copy{};
  copy.type = SDL_MOUSEBUTTONDOWN;
  // SDL marks the mouse events it makes up from touches with this id. Counting them would report
  // the same finger twice, and this copy's position of (0, 0) would also pull finger 0 away.
  copy.button.which = SDL_TOUCH_MOUSEID;
  copy.button.button = SDL_BUTTON_LEFT;
  Push(copy);
  MouseMove(60, 20);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::kMoved);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

  MouseButton(SDL_BUTTON_LEFT, false, 60, 20);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  // Checked by id and not by position in the list. The mouse has let go, while the real finger had
  // no event in this frame and so is stationary.
  for (const Touch& t : Input::touches())
    EXPECT_EQ(t.phase, t.fingerId == 0 ? TouchPhase::kEnded : TouchPhase::kStationary);
}

TEST_F(DeviceInputTest, TheStickOrTheSideKeysTiltTheStandInAccelerometer) {
  Key(SDLK_RIGHT, true);
  Frame();
  // The right key tilts by 45 degrees: gravity keeps a length of 1 and is split evenly between x
  // and -z.
  EXPECT_NEAR(Input::acceleration().x, 0.7071f, 1e-3);
  EXPECT_NEAR(Input::acceleration().z, -0.7071f, 1e-3);
  // A full push is a tilt of 90 degrees, with all of gravity along x. The right key is still held,
  // so the result also shows that the two are not added together.
  ControllerAxis(SDL_CONTROLLER_AXIS_LEFTX, -32767);  // the stick wins while pushed
  Frame();
  EXPECT_FLOAT_EQ(Input::acceleration().x, -1);
  EXPECT_NEAR(Input::acceleration().z, 0, 1e-3);
  ControllerAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  Key(SDLK_RIGHT, false);
  Frame();
  // With the stick centred and the key released, the device lies flat again and gravity is all
  // along -z.
  EXPECT_EQ(Input::acceleration(), (Vector3{0, 0, -1}));
}

}  // namespace
}  // namespace rl::testing
