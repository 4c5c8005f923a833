// The one answer to "what is this tyre on", asked of a wheel with contacts made up by hand: water
// over the contact, fords and mud holding the wheel, rock and ramps, the biome's own ground; and
// the lists following the zones as they come, go, switch off and on.

#include "levels/ground_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "levels/ground_patch.h"
#include "levels/water_zone.h"
#include "levels/world_look.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/terrain_collider.h"
#include "platform/physics/wheel_collider.h"
#include "support/test_vehicle.h"

namespace rl {
namespace {

struct Scene {
  Scene() {
    GameObject* ground = engine.CreateGameObject("Ground");
    ground->transform().set_position({-40, 0, -40});
    terrain = ground->AddComponent<TerrainCollider>();
    terrain->set_resolutionX(81);
    terrain->set_resolutionZ(81);
    terrain->set_heights(std::vector<float>(81 * 81, 0.0f));
    GameObject* ramp = engine.CreateGameObject("Ramp");
    ramp->transform().set_position({0, -5, 30});
    box = ramp->AddComponent<BoxCollider>();
    vehicle = TestVehicle::Create(engine, {0, TestVehicle::kRideHeight, 0});
    wheel = vehicle.wheels[0];
  }
  GroundMap& map() { return GroundMap::Of(engine); }
  // A contact on the ground right under the wheel, on the terrain, flat unless told otherwise.
  WheelHit Hit(float normal_y = 1) const {
    WheelHit hit;
    const Vector3 centre = wheel->worldPosition();
    hit.point = {centre.x, 0, centre.z};
    hit.normal = Vector3{0, normal_y, std::sqrt(1 - normal_y * normal_y)};
    hit.collider = terrain;
    return hit;
  }
  GroundPatch* Patch(float body_drag, bool water, const Vector3& centre = {}) {
    auto* p = engine.CreateGameObject(water ? "Ford" : "Mud")->AddComponent<GroundPatch>();
    p->center = centre;
    p->size = {6, 3, 6};
    p->bodyDrag = body_drag;
    p->water = water;
    return p;
  }
  // Water whose surface lies `surface` above the ground, 10 m square around the vehicle.
  WaterZone* Water(float surface) {
    GameObject* o = engine.CreateGameObject("Splash");
    o->transform().set_position({0, surface, 0});
    o->transform().set_localScale({10, 0.05f, 10});
    return o->AddComponent<WaterZone>();
  }
  GroundMap::Surface Under(const WheelHit& hit) { return map().Under(*wheel, hit); }

  Engine engine;
  TerrainCollider* terrain = nullptr;
  BoxCollider* box = nullptr;
  TestVehicle vehicle;
  WheelCollider* wheel = nullptr;
};

TEST(GroundMap, EachKindOfGroundIsToldApart) {
  struct Case {
    const char* what;
    const char* biome;    // a WorldLook's, or none
    float water_surface;  // m above the ground, < -1: no WaterZone
    float patch_drag;     // a patch holding the wheel, < 0: none
    bool ford;            // that patch is a ford
    const char* second;   // "mud" or "ford": a second patch overlapping the first
    float normal_y;       // the contact's
    bool on_box;          // the contact is on the ramp, not the terrain
    Ground ground;
    bool deep;
  };
  const Case cases[] = {
      {"bare terrain", nullptr, -9, -1, false, nullptr, 1, false, Ground::kGrass, false},
      {"desert", "desert", -9, -1, false, nullptr, 1, false, Ground::kSand, false},
      {"snow", "snow", -9, -1, false, nullptr, 1, false, Ground::kSnow, false},
      {"swamp's own ground", "swamp", -9, -1, false, nullptr, 1, false, Ground::kMud, false},
      {"quarry", "quarry", -9, -1, false, nullptr, 1, false, Ground::kGravel, false},
      {"unknown biome", "moon", -9, -1, false, nullptr, 1, false, Ground::kGrass, false},
      {"steep terrain is rock", "snow", -9, -1, false, nullptr, 0.7f, false, Ground::kGravel,
       false},
      {"a ramp", "desert", -9, -1, false, nullptr, 1, true, Ground::kGravel, false},
      {"deep mud", "desert", -9, 0.5f, false, nullptr, 1, false, Ground::kMud, true},
      {"a ford", nullptr, -9, 0.5f, true, nullptr, 1, false, Ground::kWater, true},
      {"mud over a ford", nullptr, -9, 0.5f, false, "ford", 1, false, Ground::kWater, true},
      {"slippery, not deep", "snow", -9, 0, false, nullptr, 1, false, Ground::kSnow, false},
      {"under water", nullptr, 0.3f, -1, false, nullptr, 1, false, Ground::kWater, true},
      {"water over mud", nullptr, 0.3f, 0.5f, false, nullptr, 1, false, Ground::kWater, true},
      {"just above the water", nullptr, -WaterZone::kWetMargin - 0.05f, -1, false, nullptr, 1,
       false, Ground::kGrass, false},
      {"far above it", nullptr, -1, -1, false, nullptr, 1, false, Ground::kGrass, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    if (c.biome) s.engine.CreateGameObject("Look")->AddComponent<WorldLook>()->biome = c.biome;
    if (c.water_surface > -5) s.Water(c.water_surface);
    if (c.patch_drag >= 0) s.Patch(c.patch_drag, c.ford, s.wheel->worldPosition());
    if (c.second) s.Patch(0.5f, std::string(c.second) == "ford", s.wheel->worldPosition());
    WheelHit hit = s.Hit(c.normal_y);
    if (c.on_box) hit.collider = s.box;
    const GroundMap::Surface under = s.Under(hit);
    EXPECT_EQ(under.ground, c.ground);
    EXPECT_EQ(under.deep, c.deep);
    // The terrain again after the ramp: the last collider is not taken for the next.
    if (c.on_box && !c.deep) {
      EXPECT_EQ(s.Under(s.Hit()).ground, GroundMap::BiomeGround(c.biome));
    }
  }
}

TEST(GroundMap, ZonesAreListedWhileEnabledAndActiveAndForgottenWhenGone) {
  Scene s;
  GroundPatch* mud = s.Patch(0.5f, false, s.wheel->worldPosition());
  WaterZone* water = s.Water(0.3f);
  EXPECT_EQ(s.map().patchCount(), 1);
  EXPECT_EQ(s.map().waterCount(), 1);
  EXPECT_EQ(s.Under(s.Hit()).ground, Ground::kWater);
  EXPECT_TRUE(s.map().InWater(s.vehicle.body->worldCenterOfMass()));
  water->set_enabled(false);
  s.engine.RunFrames(1, 0.02f);
  EXPECT_EQ(s.map().waterCount(), 0);
  EXPECT_FALSE(s.map().InWater(s.vehicle.body->worldCenterOfMass()));
  EXPECT_EQ(s.Under(s.Hit()).ground, Ground::kMud);
  water->gameObject()->SetActive(false);
  water->set_enabled(true);
  s.engine.RunFrames(1, 0.02f);
  EXPECT_EQ(s.map().waterCount(), 0) << "its object is off";
  water->gameObject()->SetActive(true);
  EXPECT_EQ(s.map().waterCount(), 1);
  EXPECT_EQ(s.Under(s.Hit()).ground, Ground::kWater);
  GameObject::Destroy(water->gameObject());
  s.engine.RunFrames(1, 0.02f);
  EXPECT_EQ(s.map().waterCount(), 0);
  EXPECT_EQ(s.Under(s.Hit()).ground, Ground::kMud);
  // A patch moved away from the wheel no longer holds it.
  mud->transform().set_position({20, 0, 0});
  EXPECT_EQ(s.Under(s.Hit()).ground, Ground::kGrass);
  GameObject::Destroy(mud->gameObject());
  s.engine.RunFrames(1, 0.02f);
  EXPECT_EQ(s.map().patchCount(), 0);

  // The biome goes with its look.
  WorldLook* look = s.engine.CreateGameObject("Look")->AddComponent<WorldLook>();
  look->biome = "desert";
  EXPECT_EQ(s.Under(s.Hit()).ground, Ground::kSand);
  GameObject::Destroy(look->gameObject());
  s.engine.RunFrames(1, 0.02f);
  EXPECT_EQ(s.Under(s.Hit()).ground, Ground::kGrass);
}

}  // namespace
}  // namespace rl
