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
    t->GetComponent<BoxCollider>()->set_isTrigger(true);
    Box("Near", {0, 0, 5}, {2, 2, 1});
    Box("Far", {0, 0, 10}, {2, 2, 1})->set_layer(kFar);
  }
};

TEST_F(RaycastTest, ClosestHitHonoursMaskDistanceAndTriggers) {
  // Wheels need a body; ray casts meet exact triangles and height fields only on static ones.
  enum class Where { kBoth, kBody, kStatic };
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
  v.body->set_useGravity(false);
  GameObject* roof_rack = engine.CreateGameObject("RoofRack", &v.root->transform());
  roof_rack->transform().set_localPosition({0, 1.0f, 0});
  roof_rack->set_layer(kFar);
  roof_rack->AddComponent<BoxCollider>()->set_size({1.2f, 0.2f, 2});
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
  // Wheels need a body; ray casts meet exact triangles and height fields only on static ones.
  enum class Where { kBoth, kBody, kStatic };
  struct Case {
    const char* name;
    Vector3 from;
    float expected_y;  // where a ray straight down meets the shape
  };
  GameObject* s = engine.CreateGameObject("Sphere");
  s->transform().set_position({30, 0, 0});
  s->transform().set_localScale({2, 1, 1});  // a sphere stays round: radius 0.5 * 2
  auto* sphere = s->AddComponent<SphereCollider>();
  sphere->set_center({0, 1, 0});
  GameObject* c = engine.CreateGameObject("Capsule");
  c->transform().set_position({34, 0, 0});
  auto* capsule = c->AddComponent<CapsuleCollider>();
  capsule->set_radius(0.3f);
  capsule->set_height(2);
  GameObject* m = engine.CreateGameObject("Mesh");
  m->transform().set_position({38, 0, 0});
  auto* mesh = m->AddComponent<MeshCollider>();
  mesh->set_vertices({{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {0, 1.5f, 0}});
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
  terrain->set_resolutionX(5);
  terrain->set_resolutionZ(4);
  terrain->set_cellSize({2, 3});
  std::vector<float> heights;
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 5; ++x) heights.push_back(static_cast<float>(x * x + x * z) - 2.0f * z);
  terrain->set_heights(std::move(heights));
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

// Each edit comes after the collider's first step and right before the ray, with no step
// between: the ray's own look at the world has to find it. Every case runs on a static collider
// and on one riding on a (kinematic, so it stays put) body, two objects down from the body.
TEST_F(RaycastTest, EveryEditIsSeenByTheNextRayWithNoStepBetween) {
  constexpr float kMiss = -100;  // expected height when the ray must not hit the shape
  struct Probe {
    GameObject* root;
    GameObject* arm;
    GameObject* shape;
  };
  // Wheels need a body; ray casts meet exact triangles and height fields only on static ones.
  enum class Where { kBoth, kBody, kStatic };
  struct Case {
    const char* name;
    Where where;
    void (*make)(GameObject* shape);  // the collider, on the shape object
    void (*edit)(Probe& p);           // what changes
    Vector3 ray;                      // where the ray starts, relative to the root, going down
    float before, after;              // heights it meets the shape at (kMiss: it must miss)
    QueryTriggerInteraction triggers = QueryTriggerInteraction::kCollide;
  };
  const auto box = [](GameObject* s) { s->AddComponent<BoxCollider>(); };
  const auto pyramid = [](GameObject* s) {
    s->AddComponent<MeshCollider>()->set_vertices(
        {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {0, 1.5f, 0}});
  };
  const auto valley = [](GameObject* s) {
    // Two slopes meeting at the bottom: the hull's top is flat at 1, the triangles dip to |x|.
    auto* m = s->AddComponent<MeshCollider>();
    m->set_vertices({{-1, 1, -1}, {0, 0, -1}, {1, 1, -1}, {-1, 1, 1}, {0, 0, 1}, {1, 1, 1}});
    m->set_triangles({0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4});
  };
  const auto terrain = [](GameObject* s) {
    s->transform().set_localPosition({-2, 0, -2});
    auto* t = s->AddComponent<TerrainCollider>();
    t->set_resolutionX(3);
    t->set_resolutionZ(3);
    t->set_cellSize({2, 2});
    t->set_heights(std::vector<float>(9, 1.0f));
  };
  const Case cases[] = {
      {"box size",
       Where::kBoth,
       box,
       [](Probe& p) {
         p.shape->GetComponent<BoxCollider>()->set_size({1, 3, 1});
       },
       {0, 10, 0},
       0.5f,
       1.5f},
      {"box center",
       Where::kBoth,
       box,
       [](Probe& p) {
         p.shape->GetComponent<BoxCollider>()->set_center({0, 2, 0});
       },
       {0, 10, 0},
       0.5f,
       2.5f},
      {"sphere radius",
       Where::kBoth,
       [](GameObject* s) { s->AddComponent<SphereCollider>(); },
       [](Probe& p) { p.shape->GetComponent<SphereCollider>()->set_radius(1.5f); },
       {0, 10, 0},
       0.5f,
       1.5f},
      {"sphere center",
       Where::kBoth,
       [](GameObject* s) { s->AddComponent<SphereCollider>(); },
       [](Probe& p) {
         p.shape->GetComponent<SphereCollider>()->set_center({0, 1, 0});
       },
       {0, 10, 0},
       0.5f,
       1.5f},
      {"capsule height",
       Where::kBoth,
       [](GameObject* s) { s->AddComponent<CapsuleCollider>()->set_radius(0.3f); },
       [](Probe& p) { p.shape->GetComponent<CapsuleCollider>()->set_height(4); },
       {0, 10, 0},
       1.0f,
       2.0f},
      {"capsule radius",
       Where::kBoth,
       [](GameObject* s) { s->AddComponent<CapsuleCollider>()->set_radius(0.3f); },
       [](Probe& p) { p.shape->GetComponent<CapsuleCollider>()->set_radius(0.8f); },
       {0.6f, 10, 0},
       kMiss,
       0.73f},
      {"capsule direction",
       Where::kBoth,
       [](GameObject* s) { s->AddComponent<CapsuleCollider>()->set_radius(0.3f); },
       [](Probe& p) { p.shape->GetComponent<CapsuleCollider>()->set_direction(0); },
       {0, 10, 0},
       1.0f,
       0.3f},
      {"mesh vertices",
       Where::kBoth,
       pyramid,
       [](Probe& p) {
         p.shape->GetComponent<MeshCollider>()->set_vertices(
             {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {0, 3, 0}});
       },
       {0, 10, 0},
       1.5f,
       3.0f},
      {"mesh convex",
       Where::kStatic,
       valley,
       [](Probe& p) { p.shape->GetComponent<MeshCollider>()->set_convex(false); },
       {0.25f, 10, 0},
       1.0f,
       0.25f},
      {"terrain heights",
       Where::kStatic,
       terrain,
       [](Probe& p) {
         p.shape->GetComponent<TerrainCollider>()->set_heights(std::vector<float>(9, 2.0f));
       },
       {0, 10, 0},
       1.0f,
       2.0f},
      {"terrain cell size",
       Where::kStatic,
       terrain,
       [](Probe& p) {
         p.shape->GetComponent<TerrainCollider>()->set_cellSize({1, 1});
       },
       {1, 10, 1},
       1.0f,
       kMiss},
      {"terrain resolution",
       Where::kStatic,
       terrain,
       [](Probe& p) {
         auto* t = p.shape->GetComponent<TerrainCollider>();
         t->set_resolutionX(2);
         t->set_heights(std::vector<float>(6, 1.0f));
       },
       {1, 10, 0},
       1.0f,
       kMiss},
      {"trigger",
       Where::kBoth,
       box,
       [](Probe& p) { p.shape->GetComponent<BoxCollider>()->set_isTrigger(true); },
       {0, 10, 0},
       0.5f,
       kMiss,
       QueryTriggerInteraction::kIgnore},
      {"wheel radius",
       Where::kBody,
       [](GameObject* s) { s->AddComponent<WheelCollider>(); },
       [](Probe& p) { p.shape->GetComponent<WheelCollider>()->set_radius(0.6f); },
       {0, 10, 0},
       0.35f,
       0.6f},
      {"wheel width",
       Where::kBody,
       [](GameObject* s) { s->AddComponent<WheelCollider>(); },
       [](Probe& p) { p.shape->GetComponent<WheelCollider>()->set_wheelWidth(1); },
       {0.4f, 10, 0},
       kMiss,
       0.35f},
      {"wheel rim offset",
       Where::kBody,
       [](GameObject* s) { s->AddComponent<WheelCollider>(); },
       [](Probe& p) { p.shape->GetComponent<WheelCollider>()->set_rimOffset(1); },
       {1, 10, 0},
       kMiss,
       0.35f},
      {"parent moved",
       Where::kBoth,
       box,
       [](Probe& p) {
         p.arm->transform().set_localPosition({0, 1, 0});
       },
       {0, 10, 0},
       0.5f,
       1.5f},
      {"parent scaled",
       Where::kBoth,
       box,
       [](Probe& p) {
         p.arm->transform().set_localScale({1, 4, 1});
       },
       {0, 10, 0},
       0.5f,
       2.0f},
      {"root moved",
       Where::kBoth,
       box,
       [](Probe& p) {
         p.root->transform().Translate({0, 1, 0});
       },
       {0, 10, 0},
       0.5f,
       1.5f},
      {"layer",
       Where::kBoth,
       box,
       [](Probe& p) { p.shape->set_layer(kFar); },
       {0, 10, 0},
       0.5f,
       kMiss},
  };
  // The rays see layer 0 only, so the layer case's edit hides the shape.
  constexpr uint32_t kMask = 1u << 0;
  int slot = 0;
  for (const Case& k : cases)
    for (const bool on_body : {false, true}) {
      if (k.where == (on_body ? Where::kStatic : Where::kBody)) continue;
      SCOPED_TRACE(std::string(k.name) + (on_body ? " on a body" : " static"));
      const Vector3 at{60 + 10.0f * static_cast<float>(slot++), 0, 40};
      Probe p;
      p.root = engine.CreateGameObject("Probe");
      p.root->transform().set_position(at);
      p.arm = engine.CreateGameObject("Arm", &p.root->transform());
      p.shape = engine.CreateGameObject("Shape", &p.arm->transform());
      // The body's own box sits below the probes' rays.
      if (on_body) {
        GameObject* hull = engine.CreateGameObject("Hull", &p.root->transform());
        hull->transform().set_localPosition({0, -5, 0});
        hull->AddComponent<BoxCollider>();
        p.root->AddComponent<Rigidbody>()->set_isKinematic(true);
      }
      k.make(p.shape);
      Run(1);
      const Collider* shape = p.shape->GetComponent<Collider>();
      ASSERT_NE(shape, nullptr);
      const auto height = [&] {
        RaycastHit hit;
        // Past a shape it misses, the ray may meet the body's hull below.
        if (!Physics::Raycast(at + k.ray, {0, -1, 0}, &hit, 20, kMask, k.triggers) ||
            hit.collider != shape)
          return kMiss;
        EXPECT_EQ(hit.rigidbody != nullptr, on_body);
        return hit.point.y - at.y;
      };
      EXPECT_NEAR(height(), k.before, 0.03f);
      k.edit(p);
      EXPECT_NEAR(height(), k.after, 0.03f);
    }
}

TEST_F(RaycastTest, ALayerThatTouchesNothingStaysOutOfTheSimulationButNotOutOfRays) {
  const TrackingWorld& simulated = *PhysicsWorld::Of(engine).impl().world;
  // Fixed objects of the simulation sit in its broadphase, outside Bullet's object list.
  auto simulated_objects = [&] {
    return simulated.getNumCollisionObjects() + simulated.fixedObjectCount();
  };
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
  const int before = simulated_objects();
  for (int layer = 0; layer < 32; ++layer) Physics::IgnoreLayerCollision(kFar, layer);
  EXPECT_TRUE(far_hit());
  EXPECT_EQ(simulated_objects(), before - 1);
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
  EXPECT_EQ(simulated_objects(), before);
}

TEST_F(RaycastTest, RaycastEachAnswersEveryRayAsRaycastDoes) {
  // A body, a ball, a heap of terrain and the query-only layer too; more rays than are searched
  // together, so the bundles meet objects in different orders.
  Box("Crate", {3, 0, 4}, {1, 1, 1}, 20)->GetComponent<Rigidbody>()->set_useGravity(false);
  engine.CreateGameObject("Ball")->AddComponent<SphereCollider>()->set_radius(0.5f);
  engine.Find("Ball")->transform().set_position({-3, 0, 6});
  GameObject* land = engine.CreateGameObject("Land");
  land->transform().set_position({-30, -2, -10});
  land->transform().set_rotation(Quaternion::Euler(0, 20, 0));
  auto* terrain = land->AddComponent<TerrainCollider>();
  terrain->set_resolutionX(3);
  terrain->set_resolutionZ(3);
  terrain->set_cellSize({10, 10});
  terrain->set_heights({0, 0, 0, 0, 3, 0, 0, 0, 0});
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
  crate->GetComponent<Rigidbody>()->set_useGravity(false);
  GameObject* tag = engine.CreateGameObject("Tag", &crate->transform());
  auto* tag_box = tag->AddComponent<BoxCollider>();
  tag_box->set_isTrigger(true);
  tag_box->set_size({2, 2, 2});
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
