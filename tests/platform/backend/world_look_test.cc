// A scene's WorldLook through the offscreen renderer: each biome's ground reads differently,
// the dirt follows the track, night is dark except in the headlights' cone, and the renderer's
// own look comes back when the scene's goes.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "levels/world_bounds.h"
#include "levels/world_look.h"
#include "offscreen_fixture.h"
#include "platform/physics/terrain_collider.h"

namespace rl::testing {
namespace {

class WorldLookTest : public OffscreenFixture {
 protected:
  // A flat 160 m square of ground round the origin, the camera above it looking north and down.
  void SetUp() override {
    OffscreenFixture::SetUp();
    if (!backend_) return;
    GameObject* g = engine_->CreateGameObject("Ground");
    g->transform().set_position({-80, 0, -80});
    auto* t = g->AddComponent<TerrainCollider>();
    t->set_resolutionX(81);
    t->set_resolutionZ(81);
    t->set_cellSize({2, 2});
    t->set_heights(std::vector<float>(81 * 81, 0.0f));
    cam_ = MakeCamera({0, 8, -20});
    cam_->clearFlags = CameraClearFlags::kSkybox;
    cam_->transform().LookAt({0, 0, 10});
  }
  // Wakes once its fields are set, as a scene file's components do.
  WorldLook* Look(const std::string& biome, const std::string& time,
                  std::vector<Vector2> track = {}) {
    engine_->BeginLoad();
    GameObject* o = engine_->CreateGameObject("WorldLook");
    auto* look = o->AddComponent<WorldLook>();
    look->biome = biome;
    look->timeOfDay = time;
    look->track = std::move(track);
    look->trackWidth = 3;
    engine_->EndLoad();
    return look;
  }
  // Mean colour of the rows from y0 to y1 (fractions of the height from the top).
  Rgb Mean(float y0, float y1, float x0 = 0, float x1 = 1) const {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = static_cast<int>(y0 * kHeight); y < static_cast<int>(y1 * kHeight); ++y)
      for (int x = static_cast<int>(x0 * kWidth); x < static_cast<int>(x1 * kWidth); ++x) {
        const Rgb c = At(x, y);
        r += c.r, g += c.g, b += c.b, ++n;
      }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
  }
  static int Distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  }
  Camera* cam_ = nullptr;
};

TEST_F(WorldLookTest, EveryBiomeGroundAndSkyLookDifferent) {
  const std::vector<std::string> biomes = {"forest", "desert", "snow", "swamp", "quarry"};
  std::vector<Rgb> ground, sky;
  for (const std::string& b : biomes) {
    WorldLook* look = Look(b, "day");
    Draw();
    ground.push_back(Mean(0.7f, 1.0f));
    sky.push_back(Mean(0.0f, 0.1f));
    engine_->DestroyImmediate(look->gameObject());
  }
  for (size_t i = 0; i < biomes.size(); ++i)
    for (size_t j = i + 1; j < biomes.size(); ++j)
      EXPECT_GT(Distance(ground[i], ground[j]) + Distance(sky[i], sky[j]), 30)
          << biomes[i] << " " << ground[i] << " " << sky[i] << " and " << biomes[j] << " "
          << ground[j] << " " << sky[j];
  // Snow is the brightest ground, swamp the darkest.
  const auto bright = [](Rgb c) { return c.r + c.g + c.b; };
  for (size_t i = 0; i < biomes.size(); ++i) {
    if (i != 2) {
      EXPECT_GT(bright(ground[2]), bright(ground[i])) << biomes[i];
    }
    if (i != 3) {
      EXPECT_LT(bright(ground[3]), bright(ground[i])) << biomes[i];
    }
  }
}

TEST_F(WorldLookTest, ThePlayAreasWallsShadeLikeTheGroundBesideThemOnEitherSide) {
  Look("forest", "day");
  GameObject* o = engine_->CreateGameObject(WorldBounds::kObjectName);
  o->SetActive(false);
  o->AddComponent<WorldBounds>()->playArea = {-30, -30, 30, 30};
  o->SetActive(true);
  // The east and west walls' inner faces, one of them turned from the sun: from across the
  // course neither may read as a dark line drawn along the ground.
  for (const float side : {1.0f, -1.0f}) {
    SCOPED_TRACE(side);
    cam_->transform().set_position({0, 1.5f, 0});
    cam_->transform().LookAt({side * 29, 0.8f, 0});
    Draw();
    const Rgb wall = AtWorld(*cam_, {side * 29.35f, 0.6f, 0});
    const Rgb ground = AtWorld(*cam_, {side * 20, 0, 0});
    EXPECT_GT(wall.r + wall.g + wall.b, 0.7f * static_cast<float>(ground.r + ground.g + ground.b))
        << "wall " << wall << ", ground " << ground;
    EXPECT_LT(wall.r + wall.g + wall.b, 1.0f * static_cast<float>(ground.r + ground.g + ground.b))
        << "wall " << wall << ", ground " << ground;
  }
}

TEST_F(WorldLookTest, ThePlayAreasWallsWearTheGroundsGrainUpClose) {
  Look("forest", "day");
  GameObject* o = engine_->CreateGameObject(WorldBounds::kObjectName);
  o->SetActive(false);
  o->AddComponent<WorldBounds>()->playArea = {-30, -30, 30, 30};
  o->SetActive(true);
  // From 4 m off the east wall, along a metre-high line over its face: a flat-coloured face
  // reads as one shade, the ground's grain spreads it.
  cam_->transform().set_position({25, 1.2f, 0});
  cam_->transform().LookAt({29.35f, 0.8f, 0});
  Draw();
  int lo = 255 * 3, hi = 0;
  for (float z = -2; z <= 2; z += 0.05f) {
    const Rgb c = AtWorld(*cam_, {29.35f, 0.8f, z});
    lo = std::min(lo, c.r + c.g + c.b);
    hi = std::max(hi, c.r + c.g + c.b);
  }
  EXPECT_GT(hi - lo, 24) << "from " << lo << " to " << hi;
}

TEST_F(WorldLookTest, TheDirtFollowsTheTrack) {
  Look("forest", "day", {{0, -80}, {0, 80}});
  Draw();
  // Straight ahead is the track's dirt: browner than the grass to either side.
  const Rgb track = Mean(0.75f, 1.0f, 0.45f, 0.55f), grass = Mean(0.75f, 1.0f, 0.0f, 0.1f);
  EXPECT_GT(track.r - track.g, grass.r - grass.g + 10) << track << " " << grass;
}

TEST_F(WorldLookTest, NightIsDarkButTheHeadlightsLightTheWayAhead) {
  Look("forest", "day");
  Draw();
  const Rgb day = Mean(0.6f, 1.0f);
  engine_->DestroyImmediate(engine_->Find("WorldLook"));
  Look("forest", "night");
  Draw(2);
  const Rgb unlit = Mean(0.45f, 0.8f, 0.35f, 0.65f);
  EXPECT_LT(unlit.r + unlit.g + unlit.b, (day.r + day.g + day.b) / 3) << unlit << " " << day;
  // A vehicle at the camera's foot, facing along the view: its lamp lights the ground ahead.
  GameObject* car = engine_->CreateGameObject("Car");
  car->set_tag("Player");
  car->transform().set_position({0, 0.5f, -14});
  Draw(2);
  const Rgb lit = Mean(0.45f, 0.8f, 0.35f, 0.65f);
  EXPECT_GT(2 * (lit.r + lit.g + lit.b), 3 * (unlit.r + unlit.g + unlit.b) + 20)
      << lit << " " << unlit;
}

TEST_F(WorldLookTest, TheRenderersOwnLookComesBackWhenTheScenesGoes) {
  const RenderSettings before = renderer().settings();
  WorldLook* look = Look("desert", "dusk");
  Draw();
  EXPECT_NE(renderer().settings().sky_horizon, before.sky_horizon);
  engine_->DestroyImmediate(look->gameObject());
  Draw();
  EXPECT_EQ(renderer().settings().sky_horizon, before.sky_horizon);
  EXPECT_EQ(renderer().settings().toward_sun, before.toward_sun);
}

}  // namespace
}  // namespace rl::testing
