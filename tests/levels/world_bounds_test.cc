// The walls round a driving scene's play area and its kill plane.

#include "levels/world_bounds.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"

namespace rl {
namespace {

constexpr float kStep = 0.02f;

class WorldBoundsTest : public ::testing::Test {
 protected:
  // Set up asleep and woken, as a scene file builds it.
  WorldBounds* Bounds(Vector4 area) {
    GameObject* o = engine_.CreateGameObject(WorldBounds::kObjectName);
    o->SetActive(false);
    auto* b = o->AddComponent<WorldBounds>();
    b->playArea = area;
    o->SetActive(true);
    return b;
  }
  Engine engine_;
};

TEST_F(WorldBoundsTest, TellsWhatHasLeftTheWorld) {
  GameObject* o = engine_.CreateGameObject(WorldBounds::kObjectName);
  o->SetActive(false);  // the walls are not needed to answer
  auto* b = o->AddComponent<WorldBounds>();
  b->playArea = {-50, -20, 50, 80};
  b->killHeight = -10;
  struct Case {
    Vector3 p;
    bool escaped;
  } cases[] = {{{0, 0, 0}, false},     {{49, 30, 79}, false}, {{0, -9.9f, 0}, false},
               {{0, -10.1f, 0}, true}, {{51, 0, 0}, true},    {{-51, 0, 0}, true},
               {{0, 0, -21}, true},    {{0, 0, 81}, true}};
  for (const Case& c : cases)
    EXPECT_EQ(b->Escaped(c.p), c.escaped) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(WorldBoundsTest, ItsWallsStopWhatRunsAtThemWhereverItHits) {
  GameObject* ground = engine_.CreateGameObject("Ground");
  ground->transform().set_position({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->set_size({400, 1, 400});
  WorldBounds* b = Bounds({-30, -30, 30, 30});
  EXPECT_EQ(WorldBounds::Find(), b);
  for (const char* wall : {"WallNorth", "WallEast", "WallSouth", "WallWest"})
    EXPECT_NE(b->transform().Find(wall), nullptr) << wall;

  // A crate sliding fast at each wall and at a corner, low enough to hop over nothing drawn.
  struct Shot {
    Vector3 velocity;
  } shots[] = {{{0, 0, 30}}, {{30, 0, 0}}, {{0, 0, -30}}, {{-30, 0, 0}}, {{25, 3, 25}}};
  for (const Shot& s : shots) {
    GameObject* crate = engine_.CreateGameObject("Crate");
    crate->transform().set_position({0, 0.6f, 0});
    crate->AddComponent<BoxCollider>()->set_size({1, 1, 1});
    auto* body = crate->AddComponent<Rigidbody>();
    body->set_mass(1500);
    body->set_velocity(s.velocity);
    engine_.RunFrames(150, kStep);
    const Vector3 p = crate->transform().position();
    EXPECT_FALSE(b->Escaped(p)) << p.x << " " << p.y << " " << p.z;
    engine_.DestroyImmediate(crate);
  }
}

}  // namespace
}  // namespace rl
