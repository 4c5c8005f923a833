// The ground of generated courses: the valley along a winding centre line, ramps laid along
// the path's direction, bumps kept to their stretches, and the older area features untouched by
// the path ones.

#include "app/course_terrain.h"
#include "app/horizon_terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

class CourseTerrainTest : public ::testing::Test {
 protected:
  // A 200 m square of ground centred on the origin, 1 m cells.
  CourseTerrain* Ground() {
    GameObject* o = engine_.CreateGameObject("Terrain");
    o->transform().set_localPosition({-100, 0, -100});
    auto* collider = o->AddComponent<TerrainCollider>();
    collider->set_resolutionX(201);
    collider->set_resolutionZ(201);
    return o->AddComponent<CourseTerrain>();
  }
  Engine engine_;
};

TEST_F(CourseTerrainTest, TheValleyIsFlatAlongTheCentreLineAndClosesRoundItsEnds) {
  CourseTerrain* ground = Ground();
  ground->path = {{0, 0}, {0, 50}, {40, 90}};
  ground->valleyWidth = 20;
  ground->valleyDepth = 3;
  ground->valleyShoulder = 10;
  ground->Rebuild();
  struct Case {
    float x, z, height;
  } cases[] = {
      {0, 25, 0},  {9.9f, 25, 0}, {-9.9f, 25, 0}, {15, 25, 1.5f},  // mid-shoulder: half way
      {20, 25, 3}, {60, 25, 3},   {20, 70, 0},    {5, 52, 0},      // along the bent leg
      {0, -9, 0},  {0, -25, 3},   {47, 97, 0},    {60, 110, 3},    // round both ends
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ground->HeightAt(c.x, c.z), c.height, 1e-3f) << c.x << ", " << c.z;
  const TerrainCollider* collider = ground->GetComponent<TerrainCollider>();
  EXPECT_NEAR(collider->SampleHeight(100 + 60, 100 + 25), 3, 1e-3f);  // the samples follow
}

TEST_F(CourseTerrainTest, PathRampsRunAlongThePathWhereverItPoints) {
  CourseTerrain* ground = Ground();
  ground->path = {{0, 0}, {30, 40}, {60, 80}};  // legs of 50 m heading (0.6, 0.8)
  ground->pathRamps = {{10, 2}};
  ground->rampRise = 10;
  ground->rampTop = 5;
  ground->rampFall = 10;
  ground->rampWidth = 6;
  ground->rampShoulder = 2;
  ground->Rebuild();
  const auto along = [](float s, float side) {
    return Vector2{0.6f * s + 0.8f * side, 0.8f * s - 0.6f * side};
  };
  struct Case {
    float s, side, height;
  } cases[] = {
      {5, 0, 0},  {15, 0, 1},    {22.5f, 0, 2}, {22.5f, 3, 2}, {22.5f, -4, 1},
      {30, 0, 1}, {22.5f, 6, 0}, {36, 0, 0},    {45, 0, 0},
  };
  for (const Case& c : cases) {
    const Vector2 p = along(c.s, c.side);
    EXPECT_NEAR(ground->HeightAt(p.x, p.y), c.height, 1e-3f) << c.s << " m, " << c.side;
  }
  Vector2 direction;
  const Vector2 at = ground->PathPoint(75, &direction);
  EXPECT_NEAR(at.x, 45, 1e-3f);
  EXPECT_NEAR(at.y, 60, 1e-3f);
  EXPECT_NEAR(direction.x, 0.6f, 1e-5f);
  EXPECT_NEAR(ground->PathPoint(500).y, 80, 1e-3f) << "clamped to the end";
}

TEST_F(CourseTerrainTest, PathBumpsStayInTheirStretchesAndLeaveTheAreaBumpsWhereTheyWere) {
  CourseTerrain* plain = Ground();
  plain->seed = 9;
  plain->bumpCount = 6;
  plain->bumpArea = {-60, -60, -40, -40};
  plain->bumpHeight = 0.4f;
  plain->bumpRadius = 1.5f;
  plain->Rebuild();
  CourseTerrain* both = Ground();
  both->seed = 9;
  both->bumpCount = 6;
  both->bumpArea = {-60, -60, -40, -40};
  both->bumpHeight = 0.4f;
  both->bumpRadius = 1.5f;
  both->path = {{0, 0}, {0, 90}};
  both->pathBumpStretches = {{20, 30}, {60, 62}};
  both->pathBumpCount = 30;
  both->pathBumpSpread = 2;
  both->Rebuild();
  for (float x = -60; x <= -40; x += 0.5f)
    for (float z = -60; z <= -40; z += 0.5f)
      ASSERT_EQ(both->HeightAt(x, z), plain->HeightAt(x, z)) << x << ", " << z;
  float inside = 0, outside = 0;
  for (float z = 0; z <= 90; z += 0.25f)
    for (float x = -4; x <= 4; x += 0.25f) {
      const bool near = (z > 20 - 1.5f && z < 30 + 1.5f) || (z > 60 - 1.5f && z < 62 + 1.5f);
      (near ? inside : outside) = std::max(near ? inside : outside, both->HeightAt(x, z));
    }
  EXPECT_GT(inside, 0.3f);
  EXPECT_EQ(outside, 0) << "a bump outside its stretches";
  EXPECT_EQ(both->HeightAt(3.6f, 25), 0) << "wider than the spread and the radius";
}

TEST_F(CourseTerrainTest, TheRimClimbsToOneHeightAtTheEdgeWhereTheHorizonRingTakesOver) {
  CourseTerrain* ground = Ground();  // samples from -100 to 100 on both axes
  ground->path = {{0, -50}, {0, 50}};
  ground->valleyDepth = 3;
  ground->rimHeight = 13;
  ground->rimWidth = 30;
  ground->Rebuild();
  struct Case {
    float x, z, height;
  } cases[] = {{0, 0, 0},    {69, 0, 3},    {-69, 0, 3},    {85, 0, 8},
               {100, 0, 13}, {0, -100, 13}, {100, 100, 13}, {-100, 37, 13}};
  for (const Case& c : cases)
    EXPECT_NEAR(ground->HeightAt(c.x, c.z), c.height, 1e-3f) << c.x << ", " << c.z;

  GameObject* o = engine_.CreateGameObject("Horizon");
  o->SetActive(false);
  auto* far = o->AddComponent<TerrainCollider>();
  auto* ring = o->AddComponent<HorizonTerrain>();
  ring->inner = {-100, -100, 100, 100};
  ring->edgeHeight = 13;
  ring->reach = 900;
  o->SetActive(true);
  // The ring reaches far enough out every way and puts sample lines on the course's edges.
  const Vector3 origin = o->transform().position();
  EXPECT_LE(origin.x, -1000);
  EXPECT_LE(origin.z, -1000);
  EXPECT_GE(origin.x + (far->resolutionX() - 1) * far->cellSize().x, 1000);
  EXPECT_LE(far->cellSize().x, ring->cellSize);
  const auto at = [&](float x, float z) { return far->SampleHeight(x - origin.x, z - origin.z); };
  for (float t = -100; t <= 100; t += far->cellSize().x * 0.5f) {
    // Along the shared edge, away from the sunk corners, the two meet without a step.
    if (std::fabs(t) < 100 - far->cellSize().x) {
      EXPECT_NEAR(at(100, t), 13, 1e-3f) << t;
      EXPECT_NEAR(at(t, -100), 13, 1e-3f) << t;
    }
    // Inside, the ring stays under the course's ground; outside, it climbs into hills.
    EXPECT_LT(at(t * 0.9f, t * 0.7f), ground->HeightAt(t * 0.9f, t * 0.7f)) << t;
  }
  EXPECT_GT(at(500, 0), 13 + 0.5f * ring->hillHeight);
  EXPECT_GT(at(-700, 700), 13 + 0.5f * ring->hillHeight);
}

// A ground built again with the same inputs takes its samples from the last one built; any
// input changed, even by one bit or only in where the terrain lies, must give fresh samples.
TEST_F(CourseTerrainTest, ARebuiltGroundMatchesItsInputsWhetherOrNotTheyChanged) {
  const auto setup = [](CourseTerrain* g) {
    g->path = {{0, -80}, {10, 0}, {-20, 80}};
    g->valleyDepth = 4;
    g->bumpCount = 12;
    g->bumpArea = {-90, -90, 90, 90};
    g->rimHeight = 6;
    g->rimWidth = 8;
  };
  const std::vector<void (*)(CourseTerrain*)> tweaks = {
      [](CourseTerrain*) {},  // unchanged: served from the last build
      [](CourseTerrain* g) { g->seed = 2; },
      [](CourseTerrain* g) { g->valleyDepth = std::nextafter(4.0f, 5.0f); },
      [](CourseTerrain* g) { g->path[1].x = 12; },
      [](CourseTerrain* g) {
        g->path.push_back({-20, 90});
      },
      [](CourseTerrain* g) {
        g->pathRamps = {{30, 2}};
      },
      [](CourseTerrain* g) {
        g->transform().set_localPosition({-90, 0, -100});
      },
      [](CourseTerrain* g) {
        g->GetComponent<TerrainCollider>()->set_cellSize({0.9f, 1});
      },
  };
  // Built the way a scene builds it: every field set before the ground wakes.
  const auto build = [&](void (*tweak)(CourseTerrain*)) {
    GameObject* o = engine_.CreateGameObject("Terrain");
    o->SetActive(false);
    o->transform().set_localPosition({-100, 0, -100});
    auto* collider = o->AddComponent<TerrainCollider>();
    collider->set_resolutionX(201);
    collider->set_resolutionZ(201);
    auto* g = o->AddComponent<CourseTerrain>();
    setup(g);
    tweak(g);
    o->SetActive(true);
    return g;
  };
  for (size_t i = 0; i < tweaks.size(); ++i) {
    build(tweaks[0]);
    CourseTerrain* again = build(tweaks[i]);
    const TerrainCollider* samples = again->GetComponent<TerrainCollider>();
    const Vector3 origin = again->transform().position();
    for (int iz = 0; iz < samples->resolutionZ(); iz += 7)
      for (int ix = 0; ix < samples->resolutionX(); ix += 7)
        ASSERT_EQ(samples->heights()[static_cast<size_t>(iz * samples->resolutionX() + ix)],
                  again->HeightAt(origin.x + static_cast<float>(ix) * samples->cellSize().x,
                                  origin.z + static_cast<float>(iz) * samples->cellSize().y))
            << "tweak " << i << " at " << ix << ", " << iz;
  }
}

}  // namespace
}  // namespace rl
