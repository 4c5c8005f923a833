// Jeep_03's wheels on real physics throwing puffs into a ParticleField: a spinning start, a
// locked-wheel stop and a slide throw; rolling on and flying do not; what flies has the colour of
// the ground under it; a display model and the low tier throw nothing.

#include "vehicle/wheel_dust.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "levels/ground_patch.h"
#include "levels/water_zone.h"
#include "levels/world_look.h"
#include "platform/engine/input.h"
#include "platform/engine/particle_field.h"
#include "platform/engine/quality_tiers.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class WheelDustTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    Build([](Engine&) {});
  }
  // A fresh run: flat ground, the field, whatever `dress` adds, then the vehicle settled on its
  // wheels.
  template <class Dress>
  void Build(Dress dress) {
    Restart();
    engine().input().set_source(&input_);
    input_.SetAxis("Vertical", 0);
    input_.SetAxis("Horizontal", 0);
    // Flat terrain, as in the levels: the biome's own ground, not a rock or a ramp.
    GameObject* g = engine().CreateGameObject("Ground");
    g->transform().set_position({-200, 0, -200});
    auto* terrain = g->AddComponent<TerrainCollider>();
    terrain->set_resolutionX(101);
    terrain->set_resolutionZ(101);
    terrain->set_cellSize({4, 4});
    terrain->set_heights(std::vector<float>(101 * 101, 0.0f));
    field_ = &ParticleField::Install(engine());
    dress(engine());
    car_ = engine().Instantiate("CARS/Jeep_03", {0, 1, 0}, Quaternion::Identity());
    ASSERT_NE(car_, nullptr);
    ASSERT_NE(car_->GetComponent<WheelDust>(), nullptr) << "every vehicle carries it";
    Step(40);
  }
  // Puffs thrown over `frames` frames (short enough that none has retired yet).
  size_t Thrown(int frames = 20) {
    field_->Clear();
    Step(frames);
    return field_->particles().size();
  }
  float Speed() { return car_->GetComponent<CarController>()->velocity; }
  // Loose ground everywhere, where the tyres spin up from a standing start.
  static void Slippery(Engine& e) {
    auto* p = e.CreateGameObject("Loose")->AddComponent<GroundPatch>();
    p->size = {400, 4, 400};
    p->grip = 0.5f;
  }

  ScriptedInput input_;
  ParticleField* field_ = nullptr;
  GameObject* car_ = nullptr;
};

TEST_F(WheelDustTest, LockedSlidingAndSpinningWheelsThrowRollingAndFlyingOnesDoNot) {
  EXPECT_EQ(Thrown(), 0u) << "standing still";
  input_.SetAxis("Vertical", 1);
  EXPECT_EQ(Thrown(), 0u) << "a full-throttle start on grippy ground keeps its grip";
  Step(130);
  ASSERT_GT(Speed(), 8);
  EXPECT_EQ(Thrown(), 0u) << "driving on at " << Speed() << " m/s";
  input_.SetAxis("Vertical", 0);
  EXPECT_EQ(Thrown(), 0u) << "rolling straight at " << Speed() << " m/s";
  // The brake at speed locks the wheels into a skid.
  input_.KeyDown(KeyCode::kSpace);
  EXPECT_GT(Thrown(10), 0u);
  input_.KeyUp(KeyCode::kSpace);
  // Full throttle on loose ground spins the tyres.
  Build(Slippery);
  input_.SetAxis("Vertical", 1);
  EXPECT_GT(Thrown(), 5u);
  // Flung into the air with the throttle open: the tyres spin with nothing under them.
  Rigidbody* body = car_->GetComponent<Rigidbody>();
  body->MovePosition({0, 40, 0});
  body->set_velocity({0, 0, 0});
  Step(2);
  EXPECT_EQ(Thrown(15), 0u);
}

TEST_F(WheelDustTest, AHardTurnAtSpeedSlidesAndThrows) {
  input_.SetAxis("Vertical", 1);
  Step(200);
  ASSERT_GT(Speed(), 10);
  input_.SetAxis("Vertical", 0);
  input_.SetAxis("Horizontal", 1);
  size_t thrown = 0;
  for (int i = 0; i < 5; ++i) thrown += Thrown(10);
  EXPECT_GT(thrown, 0u);
}

// Chroma only: each puff's shade is jittered by one factor over all three channels.
bool SameHue(const Color& a, const Color& b) {
  return std::fabs(a.r / a.g - b.r / b.g) < 0.02f && std::fabs(a.g / a.b - b.g / b.b) < 0.02f;
}

TEST_F(WheelDustTest, WhatFliesHasTheColourOfTheGroundUnderTheWheels) {
  using Spray = WheelDust::Spray;
  const auto patch = [](float grip, bool water) {
    return [grip, water](Engine& e) {
      Slippery(e);
      auto* p = e.CreateGameObject("Patch")->AddComponent<GroundPatch>();
      p->center = {0, 0.5f, 0};
      p->size = {60, 2, 60};
      p->grip = grip;
      p->drag = 0.05f;
      p->bodyDrag = 0.4f;
      p->water = water;
    };
  };
  const auto look = [](std::string biome) {
    return [biome](Engine& e) {
      Slippery(e);
      e.CreateGameObject("Look")->AddComponent<WorldLook>()->biome = biome;
    };
  };
  struct Case {
    const char* name;
    std::function<void(Engine&)> dress;
    Spray spray;
  };
  const Case cases[] = {
      {"plain ground", Slippery, Spray::kDust},
      {"desert", look("desert"), Spray::kDust},
      {"snow", look("snow"), Spray::kSnow},
      {"mud", patch(0.5f, false), Spray::kMud},
      {"a ford", patch(0.8f, true), Spray::kWater},
      {"a splash",
       [](Engine& e) {
         Slippery(e);
         GameObject* w = e.CreateGameObject("Splash");
         w->transform().set_position({0, 0.2f, 0});
         w->transform().set_localScale({60, 0.05f, 60});
         w->AddComponent<WaterZone>();
       },
       Spray::kWater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.dress);
    input_.SetAxis("Vertical", 1);
    ASSERT_GT(Thrown(), 0u);
    const Color want = WheelDust::ColorOf(c.spray, engine().palette());
    for (const Particle& p : field_->particles())
      ASSERT_TRUE(SameHue(p.color, want)) << p.color.r << " " << p.color.g << " " << p.color.b;
  }
  // The biome's dirt colours its dust.
  const WorldPalette forest = WorldLook::PaletteOf("forest", "day");
  const WorldPalette desert = WorldLook::PaletteOf("desert", "day");
  EXPECT_FALSE(
      SameHue(WheelDust::ColorOf(Spray::kDust, forest), WheelDust::ColorOf(Spray::kDust, desert)));
}

TEST(WheelDustSpray, DeepMudThrowsClodsButASwampsBareGroundDustsLikeAnyOther) {
  using Spray = WheelDust::Spray;
  struct Case {
    GroundMap::Surface surface;
    Spray spray;
  };
  const Case cases[] = {
      {{Ground::kMud, true}, Spray::kMud},      {{Ground::kMud, false}, Spray::kDust},
      {{Ground::kWater, true}, Spray::kWater},  {{Ground::kSnow, false}, Spray::kSnow},
      {{Ground::kGravel, false}, Spray::kDust}, {{Ground::kSand, false}, Spray::kDust},
      {{Ground::kGrass, false}, Spray::kDust},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WheelDust::SprayOf(c.surface), c.spray) << static_cast<int>(c.surface.ground);
}

TEST_F(WheelDustTest, ADisplayModelThrowsNothingAndTheLowTierAFew) {
  Build(Slippery);
  car_->GetComponent<CarController>()->garageMode = true;
  input_.SetAxis("Vertical", 1);
  EXPECT_EQ(Thrown(), 0u);
  size_t thrown[2] = {};
  for (const QualityTier tier : {QualityTier::kLow, QualityTier::kMedium}) {
    Build([tier](Engine& e) {
      Slippery(e);
      e.AddSystem(std::make_unique<QualityTiers>(tier, std::nullopt));
    });
    input_.SetAxis("Vertical", 1);
    thrown[static_cast<int>(tier)] = Thrown(60);
    EXPECT_GT(thrown[static_cast<int>(tier)], 0u) << NameOf(tier);
  }
  EXPECT_LE(thrown[0], field_->capacity() / 4) << "the low tier's small pool";
  EXPECT_LT(thrown[0], thrown[1]);
}

}  // namespace
}  // namespace rl::testing
