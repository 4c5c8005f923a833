/*
 * Drives scripted touches and mouse events through whole engine frames and checks which widget
 * reacts. Each widget carries a touch area and a TapLog that writes the object's name into the
 * fixture's shared list, so the list shows who was tapped and in what order. Input is queued first
 * and takes effect when the next frame runs, which is why the tests step a frame between press,
 * move and release. Buttons, sliders and anchors are added on top of the same widgets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/layers.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_anchor.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_system.h"

namespace rl {
namespace {

// Records the taps its object gets through the registered "OnClick", and slider values.
class TapLog : public Behaviour {
 public:
  RL_COMPONENT(TapLog)
  std::vector<std::string>* log = nullptr;
  // Outside the 0 to 1 range the slider test uses, so it cannot pass for a reported value.
  float last_value = -1;
  int value_calls = 0;
  void OnClick() { log->push_back(name()); }
  void Second() { log->push_back(name() + ".Second"); }
  void OnValue(float v) {
    last_value = v;
    ++value_calls;
  }
  void DestroySelf() { GameObject::Destroy(gameObject()); }
  static void Reflect(TypeBuilder<TapLog>& t) {
    // Bindings look methods up by these strings, so a method missing here cannot be named in a
    // MethodBinding.
    t.Method("OnClick", &TapLog::OnClick)
        .Method("Second", &TapLog::Second)
        .Method("OnValue", &TapLog::OnValue)
        .Method("DestroySelf", &TapLog::DestroySelf);
  }
};

// The reference canvas on a 1280 x 720 screen: UI unit = pixel, screen (640, 360) = root origin.
struct TouchFixture : ::testing::Test {
  Engine engine;
  ScriptedInput input;
  UIRoot* root = UIRoot::Create(engine);
  std::vector<std::string> taps;

  TouchFixture() { engine.input().set_source(&input); }

  // A 200 x 100 tappable sprite centred at canvas (x, y), z towards the camera when negative.
  GameObject* Widget(const std::string& name, float x, float y, float z = 0) {
    GameObject* o = engine.CreateGameObject(name, &root->transform());
    o->transform().set_localPosition({x, y, z});
    // The tag equals the name, so a test can check the picked object by either.
    o->set_tag(name);
    auto* sprite = o->AddComponent<UISprite>();
    sprite->width = 200;
    sprite->height = 100;
    sprite->autoResizeBoxCollider = true;
    // Comes after width and height so that the touch area matches 200 x 100. Tests later fetch the
    // resulting BoxCollider to switch it off.
    sprite->ResizeCollider();
    o->AddComponent<TapLog>()->log = &taps;
    return o;
  }
  // Holds for 1280 x 720 only; the aspect ratio test passes raw pixels to Tap instead.
  static Vector2 Screen(float x, float y) { return {x + 640, y + 360}; }
  // Press and release fall in separate frames, each seen by the UI on its own.
  void Tap(Vector2 p) {
    input.TouchDown(0, p);
    engine.Frame(0.02f);
    input.TouchUp(0, p);
    engine.Frame(0.02f);
  }
  UISystem& ui() { return *engine.GetSystem<UISystem>(); }
};

TEST_F(TouchFixture, TheNearestOverlappingWidgetGetsTheTapAndItsTagNamesIt) {
  Widget("back", 0, 0, 0);
  GameObject* front = Widget("front", 50, 0, -5);
  Widget("aside", 400, 0, 0);
  // At x = 20 both overlap: "back" spans -100 to 100 and "front" -50 to 150. The front one wins by
  // its z of -5.
  ASSERT_EQ(ui().Pick(Screen(20, 0)), front);
  EXPECT_EQ(ui().Pick(Screen(20, 0))->tag(), "front");
  EXPECT_EQ(ui().Pick(Screen(0, 300)), nullptr);

  Tap(Screen(20, 0));
  // -90 is left of the front widget's edge at -50 but still inside the back one.
  Tap(Screen(-90, 0));  // only the back one is there
  Tap(Screen(400, 40));
  Tap(Screen(0, 300));  // nothing
  EXPECT_EQ(taps, (std::vector<std::string>{"front", "back", "aside"}));
}

TEST_F(TouchFixture, PressAndReleaseMustBeOnTheSameWidget) {
  Widget("a", -300, 0);
  Widget("b", 300, 0);
  // Pressed on "a", dragged and lifted on "b": neither one counts as tapped.
  input.TouchDown(3, Screen(-300, 0));
  engine.Frame(0.02f);
  input.TouchMove(3, Screen(300, 0));
  engine.Frame(0.02f);
  input.TouchUp(3, Screen(300, 0));
  engine.Frame(0.02f);
  EXPECT_TRUE(taps.empty());

  // Sliding off and back before lifting still taps; two fingers tap independently.
  input.TouchDown(3, Screen(-300, 0));
  input.TouchDown(4, Screen(300, 0));
  engine.Frame(0.02f);
  // The gap between the widgets: "a" ends at -200 and "b" starts at 200.
  input.TouchMove(3, Screen(0, 0));
  engine.Frame(0.02f);
  input.TouchMove(3, Screen(-280, 10));
  input.TouchUp(4, Screen(300, 0));
  engine.Frame(0.02f);
  input.TouchUp(3, Screen(-280, 10));
  engine.Frame(0.02f);
  // "b" comes first because finger 4 lifts a frame before finger 3.
  EXPECT_EQ(taps, (std::vector<std::string>{"b", "a"}));
}

TEST_F(TouchFixture, ADisabledTouchAreaOrHiddenWidgetGetsNothingAndWhatIsBehindDoes) {
  Widget("behind", 0, 0, 0);
  GameObject* front = Widget("front", 0, 0, -5);
  GameObject* off = Widget("off", 400, 0);
  // The sprite stays active; losing the collider alone lets the tap through to the widget behind.
  front->GetComponent<BoxCollider>()->set_enabled(false);
  off->SetActive(false);
  Tap(Screen(0, 0));
  Tap(Screen(400, 0));
  EXPECT_EQ(taps, (std::vector<std::string>{"behind"}));

  // Switched off between press and release: no tap either.
  front->GetComponent<BoxCollider>()->set_enabled(true);
  input.TouchDown(0, Screen(0, 0));
  engine.Frame(0.02f);
  front->GetComponent<BoxCollider>()->set_enabled(false);
  input.TouchUp(0, Screen(0, 0));
  engine.Frame(0.02f);
  // The count stays at one, so the release did not fall through to "behind" either: the press had
  // landed on "front".
  EXPECT_EQ(taps.size(), 1u);
}

TEST_F(TouchFixture, ButtonsRunTheirBindingsInOrderTintAndIgnoreTapsWhileDisabled) {
  GameObject* o = Widget("buy", 0, 0);
  auto* log = o->GetComponent<TapLog>();
  auto* sprite = o->GetComponent<UISprite>();
  auto* button = o->AddComponent<UIButton>();
  // Listed as Second before OnClick, the reverse of their registration, so the log proves that
  // list order decides.
  button->onClick = {MethodBinding{Handle<Component>(log), "Second"},
                     MethodBinding{Handle<Component>(log), "OnClick"}};
  sprite->set_alpha(0.6f);

  input.TouchDown(0, Screen(0, 0));
  engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(sprite->color.r, button->pressed.r);
  EXPECT_FLOAT_EQ(sprite->color.a, 0.6f);  // tints leave alpha to fades
  input.TouchUp(0, Screen(0, 0));
  engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(sprite->color.r, button->defaultColor.r);
  // Every component of the object in order: TapLog's own OnClick, then the button's bindings.
  EXPECT_EQ(taps, (std::vector<std::string>{"buy", "buy.Second", "buy"}));

  // Disabling tints at once, without a frame in between.
  button->set_isEnabled(false);
  EXPECT_FLOAT_EQ(sprite->color.r, button->disabledColor.r);
  taps.clear();
  Tap(Screen(0, 0));
  // TapLog's own OnClick still arrives, since disabling the button does not stop the tap from
  // reaching the object's other components.
  EXPECT_EQ(taps, (std::vector<std::string>{"buy"}));  // the bindings stay silent
  EXPECT_FLOAT_EQ(sprite->color.r, button->disabledColor.r);
}

TEST_F(TouchFixture, SlidersFollowTheFingerAndReportChanges) {
  GameObject* o = Widget("radius", 0, 0);
  auto* log = o->GetComponent<TapLog>();
  auto* slider = o->AddComponent<UISlider>();
  // 400 wide and centred at 0, the slider spans -200 to 200, so a touch at -100 gives (-100 + 200)
  // / 400 = 0.25.
  slider->width = 400;
  slider->height = 40;
  o->GetComponent<UISprite>()->set_enabled(false);
  slider->autoResizeBoxCollider = true;
  slider->ResizeCollider();
  slider->onChange = MethodBinding{Handle<Component>(log), "OnValue"};

  input.TouchDown(0, Screen(-100, 0));  // a quarter along
  engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(slider->value, 0.25f);
  EXPECT_FLOAT_EQ(log->last_value, 0.25f);
  // 500 is outside the touch area as well, yet the slider keeps following the finger that pressed
  // it.
  input.TouchMove(0, Screen(500, 0));  // past the end: clamped
  engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(slider->value, 1.0f);
  input.TouchUp(0, Screen(500, 0));
  engine.Frame(0.02f);
  // One call for the press and one for the move; lifting at the same value adds none.
  EXPECT_EQ(log->value_calls, 2);
  slider->set_value(1.0f);  // no change, no call
  slider->set_value(0.4f);
  EXPECT_EQ(log->value_calls, 3);
  EXPECT_FLOAT_EQ(log->last_value, 0.4f);
}

TEST_F(TouchFixture, TheDesktopMouseIsOneFingerAndHovers) {
  GameObject* o = Widget("play", 0, 0);
  auto* button = o->AddComponent<UIButton>();
  auto* sprite = o->GetComponent<UISprite>();
  // No button is down, so the pointer's position alone brings up the hover tint.
  input.MouseMove(Screen(10, 10));
  engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(sprite->color.r, button->hover.r);
  input.MouseButton(0, true);
  input.MouseButton(0, false);  // down and up within one frame still taps
  engine.Frame(0.02f);
  EXPECT_EQ(taps, (std::vector<std::string>{"play"}));
  input.MouseMove(Screen(500, 300));
  engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(sprite->color.r, button->defaultColor.r);
}

TEST_F(TouchFixture, AHandlerThatDestroysItsOwnObjectEndsTheTapSafely) {
  GameObject* o = Widget("close", 0, 0);
  auto* button = o->AddComponent<UIButton>();
  button->onClick = {MethodBinding{Handle<Component>(o->GetComponent<TapLog>()), "DestroySelf"}};
  // The raw pointer must not be used once the object is destroyed, whereas the handle can still be
  // asked whether it exists.
  Handle<GameObject> handle(o);
  Tap(Screen(0, 0));
  engine.Frame(0.02f);
  EXPECT_FALSE(handle.get());
  // Logged once, by TapLog's OnClick, which ran before the button's binding destroyed the object.
  EXPECT_EQ(taps, (std::vector<std::string>{"close"}));
  Tap(Screen(0, 0));  // nothing there any more
  EXPECT_EQ(taps.size(), 1u);
}

TEST_F(TouchFixture, AnchorsHugTheCanvasEdgesOnOtherAspectRatios) {
  // Before "::" only types and namespaces are looked up, so this does not find the fixture's
  // Screen function. The canvas height follows as 1280 * 768 / 1024 = 960.
  Screen::SetResolution(1024, 768);  // 4:3: the 1280-wide box fits, the canvas is 960 high
  EXPECT_FLOAT_EQ(root->canvasSize().x, 1280);
  EXPECT_FLOAT_EQ(root->canvasSize().y, 960);
  GameObject* pause = Widget("pause", 0, 0, -1);
  auto* anchor = pause->AddComponent<UIAnchor>();
  anchor->side = UIPivot::kTopLeft;
  anchor->pixelOffset = {120, -60};
  engine.Frame(0.02f);
  // The canvas's top left corner is (-640, 480), and the offset moves the widget inwards to (-520,
  // 420). Its own z is kept.
  EXPECT_FLOAT_EQ(pause->transform().localPosition().x, -640 + 120);
  EXPECT_FLOAT_EQ(pause->transform().localPosition().y, 480 - 60);
  EXPECT_FLOAT_EQ(pause->transform().localPosition().z, -1);

  const Camera* cam = Camera::FindCameraForLayer(LayerMask::NameToLayer("UI"));
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam, root->gameObject()->GetComponentInChildren<Camera>());
  // An orthographic size is half the visible height: 960 / 2.
  EXPECT_FLOAT_EQ(cam->orthographicSize, 480);
  // 0.8 pixels per unit: the widget's centre is at (120 * 0.8, 768 - 60 * 0.8) on screen.
  Tap({96, 768 - 48});
  EXPECT_EQ(taps, (std::vector<std::string>{"pause"}));
}

}  // namespace
}  // namespace rl
