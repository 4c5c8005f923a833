// The touch driving controls on a real UI: a UI camera, widgets with touch areas on the "UI"
// layer, touches fed through the engine's input, styles and sizes from the preference store.

#include "vehicle/direksiyon_v1.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/mathf.h"
#include "garage/preference_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/physics/box_collider.h"
#include "platform/store/preference_store.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_sprite.h"
#include "vehicle/car_controller.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 0.02f;
constexpr Vector2 kWheelCentre{-400, -150};  // canvas units; the canvas is the screen at 1280x720
constexpr float kFingerRadius = 80;

EngineSettings Device() {
  EngineSettings s;
  s.platform = RuntimePlatform::kAndroid;
  return s;
}

// A driving HUD as a scene would lay it out, with the controls' preferences set before they
// start. Prefs: nullopt leaves the key absent.
struct Hud {
  explicit Hud(std::optional<int> control = std::nullopt, std::optional<int> wsize = std::nullopt) {
    std::string dir = (fs::temp_directory_path() / "rl-direksiyon-XXXXXX").string();
    EXPECT_NE(::mkdtemp(dir.data()), nullptr);
    folder = dir;
    PreferenceStore::Install(engine, folder / "prefs.json");
    if (control) PreferenceKeys::CONTROL.Set(*control);
    if (wsize) PreferenceKeys::WSIZE.Set(*wsize);

    engine.input().set_source(&input);
    root = UIRoot::Create(engine);
    pivot = Widget("direksiyon", "steeringwheel", kWheelCentre, 250);
    image = Widget("direksiyonTexture", "Untagged", kWheelCentre, 180, /*touch=*/false);
    brake = Widget("frenSprite", "brake", {300, -250}, 120);
    gas = Widget("gazSprite", "gas", {500, -250}, 120);
    gyro_brake = Widget("frenGyro", "brake", {-500, -250}, 120);
    gear = Widget("vitesSprite", "Untagged", {500, 0}, 100);
    wheel_button = Widget("direksiyonButton", "Untagged", {0, 300}, 60);
    buttons = engine.CreateGameObject("LeftRightButtons", &root->transform());
    left = Widget("left", "left", {-550, 100}, 120, true, buttons);
    right = Widget("right", "right", {-300, 100}, 120, true, buttons);

    GameObject* holder = engine.CreateGameObject("Controls", &root->transform());
    holder->set_layer(root->gameObject()->layer());
    controls = holder->AddComponent<direksiyon_v1>();
    controls->direksiyon = pivot;
    controls->direksiyonTexture = image;
    controls->gazSprite = gas;
    controls->frenSprite = brake;
    controls->frenGyro = gyro_brake;
    controls->vitesSprite = gear;
    controls->LeftRightButtons = buttons;
    controls->direksiyonButton = wheel_button;
    controls->gazNorm = "gas_up";
    controls->gazClick = "gas_down";
    controls->frenNorm = "brake_up";
    controls->frenClick = "brake_down";
    controls->vites_d = "gear_d";
    controls->vites_r = "gear_r";
    auto* button = gear->AddComponent<UIButton>();
    button->onClick.push_back({Handle<Component>(controls), "OnClickVites"});
    wheel_button->SetActive(false);  // the scene leaves it hidden
    engine.Frame(kFrame);            // the controls start
  }
  ~Hud() { fs::remove_all(folder); }
  Hud(const Hud&) = delete;
  Hud& operator=(const Hud&) = delete;

  GameObject* Widget(const char* name, const char* tag, Vector2 at, float size, bool touch = true,
                     GameObject* parent = nullptr) {
    GameObject* o =
        engine.CreateGameObject(name, &(parent ? parent : root->gameObject())->transform());
    o->transform().set_localPosition({at.x, at.y, 0});
    o->set_tag(tag);
    auto* sprite = o->AddComponent<UISprite>();
    sprite->width = sprite->height = size;
    sprite->autoResizeBoxCollider = touch;
    if (touch) sprite->ResizeCollider();
    return o;
  }
  static Vector2 Screen(Vector2 canvas) { return {canvas.x + 640, canvas.y + 360}; }
  // On the wheel, `degrees` clockwise from straight above its centre.
  static Vector2 OnWheel(float degrees) {
    const float r = degrees * mathf::kDeg2Rad;
    return Screen({kWheelCentre.x + kFingerRadius * std::sin(r),
                   kWheelCentre.y + kFingerRadius * std::cos(r)});
  }
  void Frame() { engine.Frame(kFrame); }
  float ImageAngle() const { return image->transform().localEulerAngles().z; }
  bool Upright(const GameObject* o) const {
    return Quaternion::Angle(o->transform().localRotation(), Quaternion::Identity()) < 1e-3f;
  }

  fs::path folder;
  Engine engine{Device()};
  ScriptedInput input;
  UIRoot* root = nullptr;
  GameObject *pivot, *image, *brake, *gas, *gyro_brake, *gear, *wheel_button, *buttons, *left,
      *right;
  direksiyon_v1* controls = nullptr;
};

// Degrees between two angles, 0..180.
float AngleGap(float a, float b) {
  return std::fabs(mathf::DeltaAngle(a, b));
}

TEST(DireksiyonWheel, FingerAngleIsTwiceTheFingersDirectionSeenFromTheCentre) {
  Hud hud;
  const Vector2 canvas_points[] = {{0, 80},   {80, 0},    {0, -80},   {-80, 0}, {57, 57},
                                   {-30, 75}, {200, -30}, {-5, -300}, {1, 0.5f}};
  for (Vector2 d : canvas_points) {
    SCOPED_TRACE(::testing::Message() << d.x << ", " << d.y);
    const Vector2 finger{kWheelCentre.x + d.x, kWheelCentre.y + d.y};
    const float expected = mathf::Repeat(180 - 2 * std::atan2(-d.y, -d.x) * mathf::kRad2Deg, 360);
    const float a = hud.controls->FingerAngle(Hud::Screen(finger));
    EXPECT_LT(AngleGap(a, expected), 1e-2f);
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
  }
}

TEST(DireksiyonWheel, AFingerTurnsTheWheelWithinOneTurnAndSkipsTheWrapOfItsAngle) {
  Hud hud;
  direksiyon_v1& c = *hud.controls;
  hud.input.TouchDown(0, Hud::OnWheel(0));
  hud.Frame();
  EXPECT_EQ(c.tAngle, 0);
  hud.input.TouchMove(0, Hud::OnWheel(3));  // first move: from the start-up angle 0
  hud.Frame();
  EXPECT_NEAR(c.tAngle, 3.6f, 1e-3f);
  EXPECT_EQ(c.TouchID, 0);
  hud.input.TouchMove(0, Hud::OnWheel(13));  // 10 degrees clockwise: A moves 20, the wheel 12
  hud.Frame();
  EXPECT_NEAR(c.tAngle, 15.6f, 1e-3f);
  EXPECT_NEAR(c.difAngle, 3.6f, 1e-3f);                  // the angle before this move
  EXPECT_LT(AngleGap(hud.ImageAngle(), -15.6f), 1e-2f);  // clockwise on screen

  float expected = 15.6f;
  for (float at = 23; at <= 293; at += 10) {
    hud.input.TouchMove(0, Hud::OnWheel(at));
    hud.Frame();
    // At 183 the angle A wraps from 346 to 6: that frame's move is dropped.
    if (at != 183) expected += 12;
    SCOPED_TRACE(at);
    ASSERT_NEAR(c.tAngle, expected, 1e-2f);
  }
  EXPECT_NEAR(c.tAngle, 339.6f, 1e-2f);
  hud.input.TouchMove(0, Hud::OnWheel(303));  // would pass 350: pinned at a full turn
  hud.Frame();
  EXPECT_EQ(c.tAngle, 360);
  EXPECT_TRUE(hud.Upright(hud.image));
  hud.input.TouchMove(0, Hud::OnWheel(293));  // and back
  hud.Frame();
  EXPECT_NEAR(c.tAngle, 348, 1e-2f);
  EXPECT_LT(AngleGap(hud.ImageAngle(), 12), 1e-2f);
  EXPECT_FALSE(c.touchOut);
}

TEST(DireksiyonWheel, ANewFingersFirstMoveJumpsOnlyWhenCloseToTheStoredAngle) {
  struct Case {
    // Degrees clockwise from the top, first move. Left of the top A is just under 360, far
    // from the stored 0.
    float at;
    float after;      // tAngle after it
    float next_turn;  // tAngle after a further 10 degrees
  };
  for (const Case& k : {Case{20, 24, 36}, Case{60, 0, 12}, Case{-20, 0, 12}}) {
    SCOPED_TRACE(k.at);
    Hud hud;
    hud.input.TouchDown(4, Hud::OnWheel(k.at - 1));
    hud.Frame();
    hud.input.TouchMove(4, Hud::OnWheel(k.at));
    hud.Frame();
    EXPECT_NEAR(hud.controls->tAngle, k.after, 1e-2f);
    hud.input.TouchMove(4, Hud::OnWheel(k.at + 10));
    hud.Frame();
    EXPECT_NEAR(hud.controls->tAngle, k.next_turn, 1e-2f);
  }
}

TEST(DireksiyonWheel, ReleasedTheWheelSpringsBackAFixedStepEveryFrame) {
  struct Case {
    float released_at;
    std::vector<float> outputs;  // difAngle from the release frame on, until touchOut clears
  };
  const Case cases[] = {
      {180, {266.67f, 233.33f, 200, 166.67f, 133.33f, 100, 66.67f, 33.33f, 0, 0}},
      {-170, {-250, -216.67f, -183.33f, -150, -116.67f, -83.33f, -50, -16.67f, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.released_at);
    Hud hud;
    direksiyon_v1& c = *hud.controls;
    hud.input.TouchDown(2, Hud::OnWheel(0));
    hud.Frame();
    hud.input.TouchMove(2, Hud::OnWheel(3));
    hud.Frame();
    c.tAngle = k.released_at;  // where the finger took it
    hud.input.TouchUp(2, Hud::OnWheel(3));
    for (size_t i = 0; i < k.outputs.size(); ++i) {
      hud.Frame();
      SCOPED_TRACE(i);
      EXPECT_NEAR(c.difAngle, k.outputs[i], 0.01f);
      EXPECT_EQ(c.touchOut, i + 1 < k.outputs.size());
    }
    EXPECT_EQ(c.tAngle, 0);
    if (k.released_at < 0) {
      // Crossing zero resets the wheel: image and pivot upright, the angle measured anew.
      EXPECT_TRUE(hud.Upright(hud.image));
      EXPECT_TRUE(hud.Upright(hud.pivot));
      EXPECT_EQ(c.firstAng, 0);
    }
  }
}

TEST(DireksiyonWheel, OnlyTheWheelsOwnFingerOrTheLastFingerSlidingOffReleasesIt) {
  Hud hud;
  direksiyon_v1& c = *hud.controls;
  hud.input.TouchDown(0, Hud::OnWheel(0));
  hud.input.TouchDown(1, Hud::Screen({500, -250}));  // gas
  hud.Frame();
  hud.input.TouchMove(0, Hud::OnWheel(5));
  hud.Frame();
  hud.input.TouchMove(0, Hud::OnWheel(25));
  hud.Frame();
  ASSERT_NEAR(c.tAngle, 30, 1e-2f);
  EXPECT_TRUE(c.gazStatus);

  // The gas finger slides about and lifts while the wheel finger holds on.
  hud.input.TouchMove(1, Hud::Screen({510, -240}));
  hud.Frame();
  hud.input.TouchUp(1, Hud::Screen({510, -240}));
  hud.Frame();
  EXPECT_FALSE(c.touchOut);
  EXPECT_NEAR(c.tAngle, 30, 1e-2f);

  // The wheel finger, now alone, slides off onto the gas pedal: the wheel is let go.
  hud.input.TouchMove(0, Hud::Screen({500, -250}));
  hud.Frame();
  EXPECT_EQ(c.TouchID, -1);
  EXPECT_TRUE(c.touchOut);
  EXPECT_NEAR(c.tAngle, 10, 1e-2f);
  EXPECT_TRUE(c.gazStatus);
  hud.Frame();
  EXPECT_EQ(c.tAngle, 0);  // 10 - 20 crosses zero: reset
  EXPECT_FALSE(c.touchOut);
}

TEST(DireksiyonPedals, EveryTouchCountsEveryFrameAndNothingLatches) {
  struct Case {
    const char* name;
    std::vector<Vector2> fingers;  // canvas points held this frame
    bool gas, brake;
  };
  const Case cases[] = {
      {"gas", {{500, -250}}, true, false},
      {"brake", {{300, -250}}, false, true},
      {"both pedals", {{500, -250}, {300, -250}}, true, true},
      {"off every control", {{0, 0}}, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Hud hud;
    for (size_t i = 0; i < k.fingers.size(); ++i)
      hud.input.TouchDown(static_cast<int>(i), Hud::Screen(k.fingers[i]));
    hud.Frame();
    hud.Frame();  // held, stationary
    EXPECT_EQ(hud.controls->gazStatus, k.gas);
    EXPECT_EQ(hud.controls->frenStatus, k.brake);
    EXPECT_EQ(hud.gas->GetComponent<UISprite>()->spriteName, k.gas ? "gas_down" : "gas_up");
    EXPECT_EQ(hud.brake->GetComponent<UISprite>()->spriteName, k.brake ? "brake_down" : "brake_up");
    for (size_t i = 0; i < k.fingers.size(); ++i)
      hud.input.TouchUp(static_cast<int>(i), Hud::Screen(k.fingers[i]));
    hud.Frame();
    hud.Frame();
    EXPECT_FALSE(hud.controls->gazStatus);
    EXPECT_FALSE(hud.controls->frenStatus);
  }
}

TEST(DireksiyonButtons, HeldButtonsRampTheSteeringAFrameBehindAndRightWins) {
  Hud hud(PreferenceKeys::kControlButtons);
  direksiyon_v1& c = *hud.controls;
  const Vector2 left = Hud::Screen({-550, 100}), right = Hud::Screen({-300, 100});
  hud.input.TouchDown(0, left);
  hud.input.TouchDown(1, right);
  hud.Frame();
  EXPECT_NEAR(c.LEFTRIGHT, 360 * kFrame * 1.5f, 1e-3f);  // both held: right
  EXPECT_EQ(c.difAngle, 0);                              // last frame's value
  hud.Frame();
  EXPECT_NEAR(c.difAngle, 10.8f, 1e-3f);
  hud.input.TouchUp(1, right);
  hud.Frame();  // the lifting finger still counts in its last frame
  EXPECT_GT(c.LEFTRIGHT, 10.8f);
  hud.Frame();  // left alone now: the clamp drops the right lock at once
  EXPECT_EQ(c.LEFTRIGHT, 0);
  hud.Frame();
  EXPECT_NEAR(c.LEFTRIGHT, -10.8f, 1e-3f);
  for (int i = 0; i < 500; ++i) hud.Frame();
  EXPECT_NEAR(c.LEFTRIGHT, -360, 0.5f);
  EXPECT_GE(c.LEFTRIGHT, -360);
  EXPECT_NEAR(CarController::GetLR(), -1, 0.01f);
  hud.input.TouchUp(0, left);
  hud.Frame();
  hud.Frame();
  EXPECT_NEAR(c.LEFTRIGHT, -360 * (1 - 20.5f * kFrame), 0.5f);  // back towards the centre, fast
}

TEST(DireksiyonTilt, TheAccelerometerSteersPastFullLockUnclamped) {
  Hud hud(PreferenceKeys::kControlTilt);
  hud.input.SetAcceleration({-1, 0, 0});
  hud.Frame();
  EXPECT_FLOAT_EQ(hud.controls->difAngle, -400);
  EXPECT_NEAR(CarController::GetLR(), -1.111f, 1e-3f);
  hud.input.SetAcceleration({0.25f, 0, -0.9f});
  hud.Frame();
  EXPECT_FLOAT_EQ(hud.controls->difAngle, 100);
}

TEST(DireksiyonStartUp, TheStyleShowsItsWidgetsAndTheWheelTakesItsSize) {
  struct Case {
    std::optional<int> control, wsize;
    // frenGyro, frenSprite, direksiyonTexture, direksiyon, direksiyonButton, LeftRightButtons
    std::array<bool, 6> shown;
    float wheel_size;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {false, true, true, true, true, false}, 250},
      {0, 3, {false, true, true, true, true, false}, 300},
      {1, 1, {true, false, false, false, false, false}, 200},
      {2, 2, {false, true, false, false, false, true}, 250},
      {5, 7, {true, true, true, true, false, true}, 180},  // as the scene has them
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.control.value_or(-1) << "/" << k.wsize.value_or(-1));
    Hud hud(k.control, k.wsize);
    const GameObject* widgets[] = {hud.gyro_brake, hud.brake,        hud.image,
                                   hud.pivot,      hud.wheel_button, hud.buttons};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(widgets[i]->activeSelf(), k.shown[i]) << i;
    const UISprite* image = hud.image->GetComponent<UISprite>();
    EXPECT_EQ(image->width, k.wheel_size);
    EXPECT_EQ(image->height, k.wheel_size);
    EXPECT_EQ(hud.controls->CONTROL, k.control.value_or(0));
    EXPECT_FLOAT_EQ(hud.controls->sensitive, 0.6f);
  }
}

TEST(DireksiyonGear, TheGearButtonTogglesReverseAndTheControllerFollows) {
  Hud hud;
  auto tap = [&hud](Vector2 canvas) {
    hud.input.TouchDown(7, Hud::Screen(canvas));
    hud.Frame();
    hud.input.TouchUp(7, Hud::Screen(canvas));
    hud.Frame();
  };
  EXPECT_EQ(direksiyon_v1::instance.get(), hud.controls);
  tap({500, 0});
  EXPECT_TRUE(hud.controls->gearStatus);
  EXPECT_EQ(hud.gear->GetComponent<UISprite>()->spriteName, "gear_r");
  hud.input.TouchDown(1, Hud::Screen({500, -250}));
  hud.Frame();
  EXPECT_EQ(CarController::GetSpeed(), -1);
  tap({500, 0});
  EXPECT_FALSE(hud.controls->gearStatus);
  EXPECT_EQ(hud.gear->GetComponent<UISprite>()->spriteName, "gear_d");
  EXPECT_EQ(CarController::GetSpeed(), 1);
}

}  // namespace
}  // namespace rl
