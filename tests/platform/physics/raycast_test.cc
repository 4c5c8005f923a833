// Scene ray casts: closest hit, layer masks, distance limits, triggers, bodies and terrain.

#include <algorithm>
#include <string>

#include "physics_fixture.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

constexpr int kFar = 12;

class RaycastTest : public PhysicsTest {
 protected:
  void SetUp() override {
    // Along +Z from the origin: a trigger at 3, a box at 5 (layer 0), a box at 10 (layer 12).
    GameObject* t = Box("Trigger", {0, 0, 3}, {2, 2, 1});
    t->GetComponent<BoxCollider>()->isTrigger = true;
    Box("Near", {0, 0, 5}, {2, 2, 1});
    Box("Far", {0, 0, 10}, {2, 2, 1})->set_layer(kFar);
  }
};

TEST_F(RaycastTest, ClosestHitHonoursMaskDistanceAndTriggers) {
  struct Case {
    const char* name;
    uint32_t mask;
    float max_distance;
    QueryTriggerInteraction triggers;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  const Case cases[] = {
      {"everything", Physics::kAllLayers, mathf::kInfinity, QueryTriggerInteraction::kUseGlobal,
       "Trigger", 2.5f},
      {"no triggers", Physics::kAllLayers, mathf::kInfinity, QueryTriggerInteraction::kIgnore,
       "Near", 4.5f},
      {"far layer only", 1u << kFar, mathf::kInfinity, QueryTriggerInteraction::kCollide, "Far",
       9.5f},
      {"too short", Physics::kAllLayers, 4.4f, QueryTriggerInteraction::kIgnore, nullptr, 0},
      {"just long enough", Physics::kAllLayers, 4.6f, QueryTriggerInteraction::kIgnore, "Near",
       4.5f},
      {"empty mask", 0, mathf::kInfinity, QueryTriggerInteraction::kCollide, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    const bool found =
        Physics::Raycast({0, 0, 0}, {0, 0, 2}, &hit, c.max_distance, c.mask, c.triggers);
    ASSERT_EQ(found, c.expected != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.collider->gameObject()->name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.transform, &hit.collider->transform());
  }
  // The global switch decides for kUseGlobal.
  Physics::set_queriesHitTriggers(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, &hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Near");
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, &hit));
}

TEST_F(RaycastTest, RaycastAllListsEachColliderOnceNearestFirst) {
  Box("Behind", {0, 0, -5}, {2, 2, 1});
  const std::vector<RaycastHit> hits = Physics::RaycastAll(
      {0, 0, 0}, {0, 0, 1}, 50, Physics::kAllLayers, QueryTriggerInteraction::kCollide);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->gameObject()->name(), "Trigger");
  EXPECT_EQ(hits[1].collider->gameObject()->name(), "Near");
  EXPECT_EQ(hits[2].collider->gameObject()->name(), "Far");
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 7).size(), 2u);
}

TEST_F(RaycastTest, HitsOnABodyNameTheChildColliderAndTheBody) {
  TestVehicle v = Vehicle({20, 3, 0});
  v.body->useGravity = false;
  GameObject* roof_rack = engine.CreateGameObject("RoofRack", &v.root->transform());
  roof_rack->transform().set_localPosition({0, 1.0f, 0});
  roof_rack->set_layer(kFar);
  roof_rack->AddComponent<BoxCollider>()->size = {1.2f, 0.2f, 2};
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({20, 10, 0}, {0, -1, 0}, &hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "RoofRack");
  EXPECT_EQ(hit.rigidbody, v.body);
  EXPECT_EQ(hit.transform, &v.root->transform());
  EXPECT_NEAR(hit.point.y, 3 + 1.1f, 1e-4f);
  // Masking out the rack's layer finds the body box below it, on the same body.
  ASSERT_TRUE(Physics::Raycast({20, 10, 0}, {0, -1, 0}, &hit, 100, ~(1u << kFar)));
  EXPECT_EQ(hit.collider, v.coll);
  EXPECT_NEAR(hit.distance, 10 - (3 + 0.8f), 1e-4f);
  // And a collider can be cast against by itself.
  ASSERT_TRUE(v.coll->Raycast(Ray{{20, 10, 0}, {0, -1, 0}}, &hit, 100));
  EXPECT_EQ(hit.collider, v.coll);
  EXPECT_FALSE(v.coll->Raycast(Ray{{30, 10, 0}, {0, -1, 0}}, &hit, 100));
}

TEST_F(RaycastTest, EveryShapeIsWhereItsFieldsPutIt) {
  struct Case {
    const char* name;
    Vector3 from;
    float expected_y;  // where a ray straight down meets the shape
  };
  GameObject* s = engine.CreateGameObject("Sphere");
  s->transform().set_position({30, 0, 0});
  s->transform().set_localScale({2, 1, 1});  // a sphere stays round: radius 0.5 * 2
  auto* sphere = s->AddComponent<SphereCollider>();
  sphere->center = {0, 1, 0};
  GameObject* c = engine.CreateGameObject("Capsule");
  c->transform().set_position({34, 0, 0});
  auto* capsule = c->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 2;
  GameObject* m = engine.CreateGameObject("Mesh");
  m->transform().set_position({38, 0, 0});
  auto* mesh = m->AddComponent<MeshCollider>();
  mesh->vertices = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {0, 1.5f, 0}};
  GameObject* moved = Box("Moved", {0, 0, 0}, {1, 1, 1});
  Physics::SyncTransforms();
  moved->transform().set_position({42, 2, 0});  // after it was placed in the world
  const Case cases[] = {
      {"Sphere", {30, 5, 0}, 1 + 1.0f},
      {"Capsule", {34, 5, 0}, 1.0f},
      {"Mesh", {38, 5, 0}, 1.5f},
      {"Moved", {42, 5, 0}, 2.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(k.from, {0, -1, 0}, &hit, 10));
    EXPECT_EQ(hit.collider->gameObject()->name(), k.name);
    EXPECT_NEAR(hit.point.y, k.expected_y, 0.02f);
  }
}

TEST_F(RaycastTest, TerrainSitsWithItsFirstSampleAtTheObjectsPosition) {
  GameObject* t = engine.CreateGameObject("Terrain");
  t->transform().set_position({100, -3, 200});
  auto* terrain = t->AddComponent<TerrainCollider>();
  terrain->resolutionX = 5;
  terrain->resolutionZ = 4;
  terrain->cellSize = {2, 3};
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 5; ++x)
      terrain->heights.push_back(static_cast<float>(x * x + x * z) - 2.0f * z);
  // Points inside cells, on both triangles of a cell, and on a sample; the x × z term bends every
  // cell, so only the diagonal the collider really uses gives the right height.
  const Vector2 points[] = {{0.1f, 0.1f}, {1.3f, 0.4f}, {1.4f, 2.6f}, {3.9f, 5.5f},
                            {2.4f, 0.3f}, {7.1f, 8.2f}, {4, 6}};
  for (const Vector2& p : points) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({100 + p.x, 50, 200 + p.y}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.collider, terrain);
    EXPECT_NEAR(hit.point.y, -3 + terrain->SampleHeight(p.x, p.y), 1e-3f);
  }
  EXPECT_FLOAT_EQ(terrain->SampleHeight(4, 6), 2 * 2 + 2 * 2 - 2.0f * 2);
  // Nothing reaches out past the first sample (a height field centred on the object would).
  EXPECT_FALSE(Physics::Raycast({99, 50, 201}, {0, -1, 0}));
}

TEST_F(RaycastTest, ALayerChangedAfterTheFirstStepMovesTheColliderToItsNewLayer) {
  auto first_on = [](int layer) {
    RaycastHit hit;
    return Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit, mathf::kInfinity, 1u << layer,
                            QueryTriggerInteraction::kIgnore)
               ? hit.collider->gameObject()->name()
               : std::string();
  };
  Run(2);
  EXPECT_EQ(first_on(0), "Near");
  EXPECT_EQ(first_on(kFar), "Far");
  GameObject* near = engine.Find("Near");
  ASSERT_NE(near, nullptr);
  near->set_layer(kFar);
  EXPECT_EQ(first_on(kFar), "Near");
  EXPECT_EQ(first_on(0), "");
  near->set_layer(kFar);  // the same layer again changes nothing
  Run(1);
  EXPECT_EQ(first_on(kFar), "Near");
  near->set_layer(0);
  Run(1);
  EXPECT_EQ(first_on(0), "Near");
  EXPECT_EQ(first_on(kFar), "Far");
}

TEST_F(RaycastTest, AStaticColliderFollowsEditsAnywhereUpItsChain) {
  GameObject* base = engine.CreateGameObject("Base");
  GameObject* arm = engine.CreateGameObject("Arm", &base->transform());
  GameObject* post = Box("Post", {0, 0, 0}, {1, 1, 1});
  post->transform().SetParent(&arm->transform());
  post->transform().set_localPosition({0, 0, 0});
  base->transform().set_position({30, 0, 0});
  auto hit_at = [](float x) {
    RaycastHit hit;
    return Physics::Raycast({x, 10, 0}, {0, -1, 0}, &hit) &&
           hit.collider->gameObject()->name() == "Post";
  };
  EXPECT_TRUE(hit_at(30));
  arm->transform().set_localPosition({5, 0, 0});  // the middle link
  EXPECT_TRUE(hit_at(35));
  EXPECT_FALSE(hit_at(30));
  arm->transform().set_localPosition({5, 0, 0});  // set to what it was: stays
  EXPECT_TRUE(hit_at(35));
  // Hung under another object, then its old root destroyed before anything looked again.
  GameObject* other = engine.CreateGameObject("Other");
  other->transform().set_position({-40, 0, 0});
  arm->transform().SetParent(&other->transform(), false);
  engine.Destroy(base);
  Run(1);
  EXPECT_TRUE(hit_at(-35));
  other->transform().set_localRotation(Quaternion::Euler({0, 180, 0}));
  EXPECT_TRUE(hit_at(-45));
  EXPECT_FALSE(hit_at(-35));
}

TEST_F(RaycastTest, ALayerThatTouchesNothingStaysOutOfTheSimulationButNotOutOfRays) {
  const btCollisionWorld& simulated = *PhysicsWorld::Of(engine).impl().world;
  auto far_hit = [] {
    RaycastHit hit;
    const bool closest = Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit, mathf::kInfinity, 1u << kFar,
                                          QueryTriggerInteraction::kCollide);
    const auto all =
        Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, mathf::kInfinity, Physics::kAllLayers);
    const bool listed = std::any_of(all.begin(), all.end(), [](const RaycastHit& h) {
      return h.collider->gameObject()->name() == "Far";
    });
    return closest && hit.collider->gameObject()->name() == "Far" && listed;
  };
  ASSERT_TRUE(far_hit());
  const int before = simulated.getNumCollisionObjects();
  for (int layer = 0; layer < 32; ++layer) Physics::IgnoreLayerCollision(kFar, layer);
  EXPECT_TRUE(far_hit());
  EXPECT_EQ(simulated.getNumCollisionObjects(), before - 1);
  // Moving it keeps it a ray target where it now stands.
  GameObject* far = engine.Find("Far");
  ASSERT_NE(far, nullptr);
  far->transform().set_position({0, 0, 20});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit, mathf::kInfinity, 1u << kFar));
  EXPECT_NEAR(hit.distance, 19.5f, 1e-4f);
  // Touching one layer again brings it back into the simulation.
  Physics::IgnoreLayerCollision(kFar, 0, false);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, &hit, mathf::kInfinity, 1u << kFar));
  EXPECT_EQ(simulated.getNumCollisionObjects(), before);
}

TEST_F(RaycastTest, RaycastEachAnswersEveryRayAsRaycastDoes) {
  // A body, a ball, a heap of terrain and the query-only layer too; more rays than are searched
  // together, so the bundles meet objects in different orders.
  Box("Crate", {3, 0, 4}, {1, 1, 1}, 20)->GetComponent<Rigidbody>()->useGravity = false;
  engine.CreateGameObject("Ball")->AddComponent<SphereCollider>()->radius = 0.5f;
  engine.Find("Ball")->transform().set_position({-3, 0, 6});
  GameObject* land = engine.CreateGameObject("Land");
  land->transform().set_position({-30, -2, -10});
  land->transform().set_rotation(Quaternion::Euler(0, 20, 0));
  auto* terrain = land->AddComponent<TerrainCollider>();
  terrain->resolutionX = terrain->resolutionZ = 3;
  terrain->cellSize = {10, 10};
  terrain->heights = {0, 0, 0, 0, 3, 0, 0, 0, 0};
  for (int layer = 0; layer < 32; ++layer) Physics::IgnoreLayerCollision(kFar, layer);
  Run(1);
  std::vector<Ray> rays;
  for (float x : {-3.2f, -1.5f, -0.9f, 0.0f, 0.9f, 1.5f, 3.0f, 3.6f})
    rays.push_back({{x, 0, 0}, {0, 0, 1}});
  rays.push_back({{0, 0, 0}, {0, 0, -1}});       // nothing behind
  rays.push_back({{0, 0, 0}, {0, 0, 0}});        // no direction
  rays.push_back({{-20, 5, 0}, {0.3f, -1, 0}});  // down onto the terrain's peak
  rays.push_back({{3, 0, 0}, {0, 0.1f, 1}});
  struct Case {
    const char* name;
    uint32_t mask;
    float max_distance;
    QueryTriggerInteraction triggers;
  };
  const Case cases[] = {
      {"everything", Physics::kAllLayers, mathf::kInfinity, QueryTriggerInteraction::kCollide},
      {"no triggers", Physics::kAllLayers, mathf::kInfinity, QueryTriggerInteraction::kIgnore},
      {"far layer only", 1u << kFar, 50, QueryTriggerInteraction::kUseGlobal},
      {"short", Physics::kAllLayers, 4.6f, QueryTriggerInteraction::kIgnore},
      {"empty mask", 0, mathf::kInfinity, QueryTriggerInteraction::kCollide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RaycastHit> hits(rays.size());
    const int found = Physics::RaycastEach(rays, hits, c.max_distance, c.mask, c.triggers);
    int expected_found = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
      SCOPED_TRACE(i);
      RaycastHit one;
      const bool hit = Physics::Raycast(rays[i], &one, c.max_distance, c.mask, c.triggers);
      expected_found += hit ? 1 : 0;
      ASSERT_EQ(hits[i].collider != nullptr, hit);
      if (!hit) continue;
      EXPECT_EQ(hits[i].collider, one.collider);
      EXPECT_EQ(hits[i].distance, one.distance);
      EXPECT_EQ(hits[i].point, one.point);
      EXPECT_EQ(hits[i].normal, one.normal);
      EXPECT_EQ(hits[i].rigidbody, one.rigidbody);
      EXPECT_EQ(hits[i].transform, one.transform);
    }
    EXPECT_EQ(found, expected_found);
    if (c.mask != 0) {
      EXPECT_GE(found, 3);
    }
  }
  // Close bundles over the terrain's peak, each passing just above it or touching it: the ground
  // is left for the whole bundle only when no ray of it can reach.
  const Vector3 peak = engine.Find("Land")->transform().TransformPoint({10, 3, 10});
  int touching = 0, passing = 0;
  for (float height : {0.4f, 0.1f, 0.02f, -0.05f, -0.3f}) {
    SCOPED_TRACE(height);
    std::vector<Ray> close;
    for (float dx : {-0.3f, 0.0f, 0.3f})
      close.push_back({peak + Vector3{dx - 1, height, -1}, Vector3{1, -0.05f, 1}.normalized()});
    std::vector<RaycastHit> hits(close.size());
    Physics::RaycastEach(close, hits, 4);
    for (size_t i = 0; i < close.size(); ++i) {
      RaycastHit one;
      ASSERT_EQ(hits[i].collider != nullptr, Physics::Raycast(close[i], &one, 4));
      if (!hits[i].collider) {
        ++passing;
        continue;
      }
      EXPECT_EQ(hits[i].distance, one.distance);
      ++touching;
    }
  }
  EXPECT_GT(touching, 0);
  EXPECT_GT(passing, 0);
}

TEST_F(RaycastTest, RaycastEachCanLookPastBodiesAndSeesWhatMovedJustBefore) {
  GameObject* crate = Box("Crate", {0, 0, 1.5f}, {2, 2, 1}, 20);
  crate->GetComponent<Rigidbody>()->useGravity = false;
  GameObject* tag = engine.CreateGameObject("Tag", &crate->transform());
  auto* tag_box = tag->AddComponent<BoxCollider>();
  tag_box->isTrigger = true;
  tag_box->size = {2, 2, 2};
  Run(1);
  const Ray rays[] = {{{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 1}}};
  RaycastHit hits[2];
  ASSERT_EQ(Physics::RaycastEach(rays, hits), 2);
  EXPECT_EQ(hits[0].collider, tag_box);  // the trigger riding on the crate
  EXPECT_EQ(hits[1].rigidbody, crate->GetComponent<Rigidbody>());
  // Static colliders only: past the crate and its trigger to the static one behind.
  ASSERT_EQ(Physics::RaycastEach(rays, hits, mathf::kInfinity, Physics::kAllLayers,
                                 QueryTriggerInteraction::kCollide, QueryColliders::kStaticOnly),
            2);
  EXPECT_EQ(hits[0].collider->gameObject()->name(), "Trigger");
  EXPECT_EQ(hits[0].rigidbody, nullptr);
  ASSERT_EQ(Physics::RaycastEach(rays, hits, mathf::kInfinity, Physics::kAllLayers,
                                 QueryTriggerInteraction::kIgnore, QueryColliders::kStaticOnly),
            2);
  EXPECT_EQ(hits[1].collider->gameObject()->name(), "Near");
  EXPECT_NEAR(hits[1].distance, 4.5f, 1e-4f);
  // Moved since the last step: the query sees it where it stands now.
  engine.Find("Near")->transform().set_position({0, 0, 7});
  ASSERT_EQ(Physics::RaycastEach(rays, hits, mathf::kInfinity, Physics::kAllLayers,
                                 QueryTriggerInteraction::kIgnore, QueryColliders::kStaticOnly),
            2);
  EXPECT_NEAR(hits[0].distance, 6.5f, 1e-4f);
  EXPECT_EQ(Physics::RaycastEach(rays, hits, 6, Physics::kAllLayers,
                                 QueryTriggerInteraction::kIgnore, QueryColliders::kStaticOnly),
            0);
  EXPECT_EQ(hits[0].collider, nullptr);
}

}  // namespace
}  // namespace rl
