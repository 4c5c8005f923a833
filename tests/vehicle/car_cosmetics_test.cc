// Paint, engine sound, rig visuals and the showroom effect.

#include <cmath>
#include <string>

#include "garage/game_db.h"
#include "levels/finish_dedect.h"
#include "platform/audio/engine_sound.h"
#include "support/game_event_test_access.h"
#include "vehicle/car_color_palet.h"
#include "vehicle/car_components.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_sound_system.h"
#include "vehicle/center_differential.h"
#include "vehicle/differential.h"
#include "vehicle/drive_fixture.h"
#include "vehicle/gui_car_color_button.h"
#include "vehicle/suspension_system.h"

namespace rl::testing {
namespace {

// Builds small vehicles in code and checks what the player sees and hears of them: body colour,
// engine sound, stretched rig parts and the showroom show. The paint and sound fixtures put a car
// together between BeginLoad and EndLoad, so its fields are set before the load ends; the last two
// tests wire components directly and then step. Colour travels through the preference store: a
// clicked swatch writes an index under the vehicle's name, and the palette paints the body from
// it. Sound and showroom checks depend on frame count, at 0.02 s a step.
class CosmeticsTest : public DriveFixture {
 protected:
  // A paintable vehicle root named name: controller, palette of three, one body renderer.
  CarColorPalet* Paintable(const std::string& name, bool garage, bool active = true) {
    // Tests read the colour right after this returns, without a Step, so the paint has to be on
    // the body by the time EndLoad is done.
    engine().BeginLoad();
    GameObject* root = engine().CreateGameObject(name);
    root->SetActive(active);
    root->AddComponent<CarController>()->garageMode = garage;
    auto* paint = root->AddComponent<CarColorPalet>();
    paint->ColorPalet = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}};
    // The last entry, blue, is the default, so code that simply took entry 0 would show red and
    // fail.
    paint->defaultColorIndex = 2;
    paint->carBody.emplace_back(
        engine().CreateGameObject("Body", &root->transform())->AddComponent<MeshRenderer>());
    engine().EndLoad();
    return paint;
  }
  static Color Painted(const CarColorPalet* p) { return p->carBody[0]->material().color(); }
  // OnClick is told no target: which vehicle takes the colour depends on garageMode and on which
  // models are active at that moment.
  void Swatch(int index) {
    auto* swatch = engine().CreateGameObject("Swatch")->AddComponent<GUICarColorButton>();
    swatch->colorIndex = index;
    swatch->OnClick();
  }
};

TEST_F(CosmeticsTest, PaintFollowsTheStoredIndexAndOnlyEnabledGarageModelsTakeSwatches) {
  CarColorPalet* level_car = Paintable("Jeep_03", false);
  CarColorPalet* hidden_model = Paintable("Pickup", true, false);
  CarColorPalet* shown_model = Paintable("Truck", true);
  // Fresh install: every vehicle in its default colour.
  EXPECT_EQ(Painted(level_car), Color::FromRgba8(0, 0, 200));
  EXPECT_EQ(Painted(shown_model), Color::FromRgba8(0, 0, 200));

  Swatch(1);
  // -1 is no palette index, so a missing key cannot pass for a stored choice.
  EXPECT_EQ(prefs().GetInt("Truck_BaseColor", -1), 1);
  EXPECT_EQ(Painted(shown_model), Color::FromRgba8(0, 200, 0));
  // The two others stay out for different reasons: the Jeep is active but no garage model, the
  // Pickup is a garage model but inactive.
  EXPECT_FALSE(prefs().HasKey("Jeep_03_BaseColor"));
  EXPECT_FALSE(prefs().HasKey("Pickup_BaseColor"));
  EXPECT_EQ(Painted(level_car), Color::FromRgba8(0, 0, 200));

  // The garage shows the other model: only that one takes the next swatch.
  shown_model->gameObject()->SetActive(false);
  // The Truck is hidden first, so just one garage model is active when the next swatch is clicked.
  hidden_model->gameObject()->SetActive(true);
  Swatch(0);
  EXPECT_EQ(prefs().GetInt("Truck_BaseColor", -1), 1);
  EXPECT_EQ(prefs().GetInt("Pickup_BaseColor", -1), 0);
  EXPECT_EQ(Painted(hidden_model), Color::FromRgba8(200, 0, 0));
  // Shown again, the first repaints from the store (changed meanwhile by a cloud merge, say).
  prefs().SetInt("Truck_BaseColor", 2);
  // No Step follows, so the repaint must happen inside SetActive: the Truck was hidden in green
  // (index 1) and has to come back blue (index 2).
  shown_model->gameObject()->SetActive(true);
  EXPECT_EQ(Painted(shown_model), Color::FromRgba8(0, 0, 200));
}

TEST_F(CosmeticsTest, AStoredIndexOutsideThePaletteFallsBackToTheDefault) {
  // Valid indices are 0 to 2, so 3 is the first one past the end and -1 the first one below.
  for (int stored : {3, -1, 1000}) {
    SCOPED_TRACE(stored);
    // Stored before the car is built, because the palette reads the index while loading.
    prefs().SetInt("Jeep_03_BaseColor", stored);
    CarColorPalet* car = Paintable("Jeep_03", false);
    EXPECT_EQ(Painted(car), Color::FromRgba8(0, 0, 200));
    // Removed at once, so the next round has a single Jeep_03 in the scene.
    engine().DestroyImmediate(car->gameObject());
  }
}

TEST_F(CosmeticsTest, AModelledBodyTakesThePaintOnItsPaintMaterialOnly) {
  CarColorPalet* car = Paintable("Jeep_03", true);
  // The reference is to the renderer, not to its material list, so it stays valid through the
  // resize below.
  MeshRenderer& body = *car->carBody[0];
  body.materials.resize(3);
  body.materials[0].name = "Glass";
  // The paint sits between two other materials, so picking the first or the last slot would fail.
  body.materials[1].name = "Paint";
  body.materials[2].name = "Trim";
  body.materials[0].set_color(Color::FromRgba8(10, 10, 10));
  body.materials[2].set_color(Color::FromRgba8(20, 20, 20));
  Swatch(1);
  EXPECT_EQ(body.materials[1].color(), Color::FromRgba8(0, 200, 0));
  EXPECT_EQ(body.materials[0].color(), Color::FromRgba8(10, 10, 10));
  EXPECT_EQ(body.materials[2].color(), Color::FromRgba8(20, 20, 20));
}

// Build must come before Playing, which follows engine_sound_ without a null check. Each Build
// points both members at the new car's objects.
class SoundTest : public DriveFixture {
 protected:
  CarSoundSystem* Build(bool garage = false) {
    engine().BeginLoad();
    GameObject* car = engine().CreateGameObject("Car");
    controller_ = car->AddComponent<CarController>();
    controller_->garageMode = garage;
    GameObject* sound = engine().CreateGameObject("Sound", &car->transform());
    auto* system = sound->AddComponent<CarSoundSystem>();
    engine_sound_ =
        engine().CreateGameObject("Engine", &sound->transform())->AddComponent<EngineSound>();
    system->CControl = controller_;
    system->RC = engine_sound_;
    engine().EndLoad();
    return system;
  }
  // The sound counts as playing while its object is switched on; no audio output is examined.
  bool Playing() const { return engine_sound_->gameObject()->activeSelf(); }

  CarController* controller_ = nullptr;
  EngineSound* engine_sound_ = nullptr;
};

// The sound takes the size of carRpm times 1000, held between 900 and 7000. So 0.5 gives 500 and
// is raised to 900, -5 in reverse gives 5000, and 2500 is cut to 7000. One Step is enough to
// arrive, so there is no smoothing while driving.
TEST_F(SoundTest, SoundRpmFollowsCarRpmBetweenIdleAndTheMaximum) {
  CarSoundSystem* s = Build();
  EXPECT_FALSE(Playing()) << "silent until the vehicle starts";
  Step();
  EXPECT_TRUE(Playing());
  struct Case {
    float car_rpm, sound_rpm;
  };
  for (const Case& c : {Case{0, 900}, Case{0.5f, 900}, Case{3, 3000}, Case{-5, 5000}, Case{7, 7000},
                        Case{2500, 7000}}) {
    SCOPED_TRACE(c.car_rpm);
    controller_->carRpm = c.car_rpm;
    Step();
    EXPECT_FLOAT_EQ(s->rpm, c.sound_rpm);
    EXPECT_FLOAT_EQ(engine_sound_->currentRpm, c.sound_rpm);
  }
}

TEST_F(SoundTest, AfterTheFinishTheEngineWindsDownHalvingAboutEverySevenTenths) {
  CarSoundSystem* s = Build();
  controller_->carRpm = 6;
  Step();
  ASSERT_FLOAT_EQ(engine_sound_->currentRpm, 6000);
  // carRpm stays at 6, so the fall that follows can come only from the finish event. The flag
  // drops inside the event itself, before another frame runs.
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  EXPECT_FALSE(s->en);
  // Halving in 35 steps means losing about 2% a step: 6000 becomes about 3000 here and about 1500
  // after 35 more.
  Step(35);  // 0.7 s
  EXPECT_NEAR(engine_sound_->currentRpm, 3000, 150);
  Step(35);
  EXPECT_NEAR(engine_sound_->currentRpm, 1500, 100);
  EXPECT_TRUE(Playing());
}

TEST_F(SoundTest, StaysSilentWithSoundEffectsOffOrOnAGarageStand) {
  GameDB::SFX_EN = false;
  Build();
  Step(3);
  EXPECT_FALSE(Playing());
  Restart();
  // Effects are on again, so the silence below is owed to garageMode alone.
  GameDB::SFX_EN = true;
  Build(true);
  Step(3);
  EXPECT_FALSE(Playing());
  // A garage model is switched off every frame, whoever switched it on.
  engine_sound_->gameObject()->SetActive(true);
  Step();
  EXPECT_FALSE(Playing());
}

// Each part turns its forward axis along the line between its mounts and scales its visual by
// distance / 0.497. The stretched axis differs: y for the spring, x for the axle tube, z for the
// shaft bar.
TEST_F(DriveFixture, RigVisualsStretchBetweenTheirMounts) {
  auto point = [&](const char* name, const Vector3& p) {
    GameObject* o = engine().CreateGameObject(name);
    o->transform().set_position(p);
    return o;
  };
  // Suspension mounts 0.994 apart: the spring shows at scale 2 along its length.
  auto* susp = engine().CreateGameObject("Susp")->AddComponent<SuspensionSystem>();
  susp->UP = point("Up", {1, 1.994f, 0});
  susp->DOWN = point("Down", {1, 1, 0});
  susp->ConnectPoint = susp->DOWN;
  susp->SPRING = engine().CreateGameObject("Spring", &susp->transform());
  // Wheel mounts 1.7 apart: the housing sits exactly halfway.
  auto* axle = engine().CreateGameObject("Axle")->AddComponent<Differential>();
  axle->LEFT = point("L", {-0.85f, 0.4f, 1});
  axle->RIGHT = point("R", {0.85f, 0.4f, 1});
  axle->SPRING = engine().CreateGameObject("Tube", &axle->transform());
  axle->CENTER = engine().CreateGameObject("Housing", &axle->transform());
  auto* shaft = engine().CreateGameObject("Shaft")->AddComponent<CenterDifferential>();
  shaft->CENTER = point("Gearbox", {0, 0.4f, 0});
  shaft->ConnectPoint = shaft->CENTER;
  // The shaft ends at the housing, which the axle moves during the same Step. Its length comes out
  // as 1 only if it is measured after the housing has been placed.
  shaft->DIFF = axle->CENTER;
  shaft->SHAFT = engine().CreateGameObject("Bar", &shaft->transform());
  Step();

  EXPECT_NEAR(susp->SPRING->transform().localScale().y, 2.0f, 1e-4f);
  EXPECT_EQ(susp->SPRING->transform().localScale().x, 1);
  // The spring is anchored at the lower mount and grows upwards from there.
  EXPECT_LT(Vector3::Distance(susp->SPRING->transform().position(), {1, 1, 0}), 1e-5f);
  EXPECT_GT(Vector3::Dot(susp->transform().forward(), Vector3::Up()), 0.9999f);

  EXPECT_LT(Vector3::Distance(axle->CENTER->transform().position(), {0, 0.4f, 1}), 1e-5f);
  EXPECT_NEAR(axle->SPRING->transform().localScale().x, 1.7f / 0.497f, 1e-3f);
  EXPECT_GT(Vector3::Dot(axle->transform().forward(), Vector3::Right()), 0.9999f);

  EXPECT_NEAR(shaft->SHAFT->transform().localScale().z, 1.0f / 0.497f, 1e-3f);
  EXPECT_GT(Vector3::Dot(shaft->transform().forward(), Vector3::Forward()), 0.9999f);
}

// rotateNeedles climbs by 1 a second for two seconds, then falls back at the same rate, and the
// lights change at each turning point.
TEST_F(DriveFixture, ShowroomLightsToggleEveryTwoSecondsAndTheNeedlesFollow) {
  GameObject* model = engine().CreateGameObject("Model");
  auto* show = model->AddComponent<CarComponents>();
  show->frontLights = engine().CreateGameObject("Front", &model->transform());
  show->brakeLights = engine().CreateGameObject("Brake", &model->transform());
  // Both lights start off, so finding them lit shows that the component did it.
  show->frontLights->SetActive(false);
  show->brakeLights->SetActive(false);
  show->speedText = engine().CreateGameObject("Speed")->AddComponent<UILabel>();
  show->rpmText = engine().CreateGameObject("Rpm")->AddComponent<UILabel>();
  show->speedNeedle = engine().CreateGameObject("Needle", &model->transform());
  show->speedNeedleRotateRange = {0, -100};
  Step(50);  // 1 s: lights on, needles rising
  EXPECT_TRUE(show->frontLights->activeSelf());
  EXPECT_TRUE(show->brakeLights->activeSelf());
  EXPECT_NEAR(show->rotateNeedles, 1.0f, 0.03f);
  // The expected text comes from the live value and drops the fraction, so the two labels must
  // follow the needle value exactly.
  EXPECT_EQ(show->speedText->text, std::to_string(static_cast<int>(show->rotateNeedles * 100)));
  EXPECT_EQ(show->rpmText->text, std::to_string(static_cast<int>(show->rotateNeedles * 1000)));
  // Euler angles read back from 0 to 360, so a turn of -20 shows as 340; anything lower has turned
  // further towards -100.
  EXPECT_LT(show->speedNeedle->transform().localEulerAngles().z, 360 - 20.0f);
  // 125 steps in all: up to 2 at 2 s, then down 0.5, which leaves 1.5.
  Step(75);  // 2.5 s: both off, falling
  EXPECT_FALSE(show->frontLights->activeSelf());
  EXPECT_FALSE(show->brakeLights->activeSelf());
  EXPECT_NEAR(show->rotateNeedles, 1.5f, 0.05f);
  // 225 steps in all: the value reaches 0 at 4 s and has climbed back to 0.5.
  Step(100);  // 4.5 s: on again after the low point
  EXPECT_TRUE(show->frontLights->activeSelf());
  EXPECT_NEAR(show->rotateNeedles, 0.5f, 0.05f);
}

}  // namespace
}  // namespace rl::testing
