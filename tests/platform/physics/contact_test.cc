// Collision begins and trigger entries: who hears of them, how often, and with what.

#include <algorithm>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

class ContactTest : public PhysicsTest {
 protected:
  // The test vehicle floating without gravity or drag, so nothing but the hit changes its
  // motion.
  TestVehicle FloatingVehicle(const Vector3& position) {
    TestVehicle v = Vehicle(position);
    v.body->set_useGravity(false);
    v.body->set_drag(0);
    return v;
  }
  GameObject* Ball(const std::string& name, const Vector3& position, const Vector3& velocity) {
    GameObject* b = engine.CreateGameObject(name);
    b->transform().set_position(position);
    b->AddComponent<SphereCollider>()->set_radius(0.1f);
    auto* rb = b->AddComponent<Rigidbody>();
    rb->set_mass(5);
    rb->set_useGravity(false);
    rb->set_velocity(velocity);
    return b;
  }
};

TEST_F(ContactTest, ImpactOnTheBodyBoxReportsItOnceWithTheImpactSpeed) {
  GameObject* wall = Box("Wall", {0, 0.5f, 6}, {20, 4, 1});
  auto* wall_probe = wall->AddComponent<ContactProbe>();
  TestVehicle v = FloatingVehicle({0, 1.5f, 0});
  auto* probe = v.root->AddComponent<ContactProbe>();
  v.body->set_velocity({0, 0, 10});
  // The front of the body box (z = 2.1) meets the wall face (z = 5.5) after about 0.34 s;
  // from then on it is pushed against the wall, sideways along it.
  for (int i = 0; i < 100; ++i) {
    Run(1);
    if (probe->hits.empty()) continue;
    v.body->AddForce({0, 0, 8000});
    v.body->set_velocity({4, 0, v.body->velocity().z});
    v.body->set_angularVelocity({0, 0, 0});
  }
  // Scraping along the wall while pressed into it is the same collision.
  ASSERT_EQ(probe->hits.size(), 1u);
  EXPECT_GT(v.root->transform().position().x, 4.0f);
  EXPECT_EQ(probe->hits[0].this_collider, "COLL");
  EXPECT_EQ(probe->hits[0].other_collider, "Wall");
  EXPECT_EQ(probe->hits[0].other_object, "Wall");
  EXPECT_NEAR(probe->hits[0].speed, 10.0f, 0.2f);
  EXPECT_GT(probe->hits[0].contacts, 0);
  // The static wall hears of it too, from its own side.
  ASSERT_EQ(wall_probe->hits.size(), 1u);
  EXPECT_EQ(wall_probe->hits[0].this_collider, "Wall");
  EXPECT_EQ(wall_probe->hits[0].other_object, "TestVehicle");
  EXPECT_NEAR(wall_probe->hits[0].speed, 10.0f, 0.2f);

  // Apart, then back: a new collision.
  v.body->set_velocity({0, 0, -3});
  Run(20);
  v.body->set_velocity({0, 0, 3});
  Run(40);
  ASSERT_EQ(probe->hits.size(), 2u);
  EXPECT_NEAR(probe->hits[1].speed, 3.0f, 0.2f);
}

TEST_F(ContactTest, AHitOnAWheelOrAnotherChildNamesThatCollider) {
  struct Case {
    const char* expected;
    Vector3 from, velocity;
  };
  const Case cases[] = {
      // From the right, below the body box, at the right front wheel's rim.
      {"FR", {3, -0.25f, TestVehicle::kHalfWheelbase}, {-8, 0, 0}},
      // Head on, into the bumper that sticks out in front of the body box.
      {"Bumper", {0, 0, 6}, {0, 0, -8}},
      // From above, onto the roof of the body box.
      {"COLL", {0.3f, 3, 0.5f}, {0, -8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Engine e;
    TestVehicle v = TestVehicle::Create(e, {0, 0, 0});
    v.body->set_useGravity(false);
    GameObject* bumper = e.CreateGameObject("Bumper", &v.root->transform());
    bumper->transform().set_localPosition({0, 0, 2.3f});
    bumper->AddComponent<BoxCollider>()->set_size({1.6f, 0.4f, 0.2f});
    auto* probe = v.root->AddComponent<ContactProbe>();
    GameObject* ball = e.CreateGameObject("Ball");
    ball->transform().set_position(c.from);
    ball->AddComponent<SphereCollider>()->set_radius(0.1f);
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->set_useGravity(false);
    rb->set_velocity(c.velocity);
    auto* ball_probe = ball->AddComponent<ContactProbe>();
    e.RunFrames(50, kStep);
    ASSERT_EQ(probe->hits.size(), 1u);
    EXPECT_EQ(probe->hits[0].this_collider, c.expected);
    EXPECT_EQ(probe->hits[0].other_collider, "Ball");
    EXPECT_NEAR(probe->hits[0].speed, 8.0f, 0.2f);
    // The ball is told it hit the vehicle (the body's object) through that child.
    ASSERT_EQ(ball_probe->hits.size(), 1u);
    EXPECT_EQ(ball_probe->hits[0].other_collider, c.expected);
    EXPECT_EQ(ball_probe->hits[0].other_object, "TestVehicle");
  }
}

// Destroys whatever it collides with, at once.
class Crusher : public Behaviour {
 public:
  RL_COMPONENT(Crusher)
  static void Reflect(TypeBuilder<Crusher>&) {}
  void OnCollisionEnter(const Collision& c) override {
    gameObject()->engine()->DestroyImmediate(c.gameObject);
  }
};

TEST_F(ContactTest, BodiesComeToRestOnAHeightFieldWhereverItsHighestSamplesAre) {
  // 33 × 33 samples 0.5 m apart: flat at 0 but for a 3 m hump near one corner and a 1 m step on
  // the line x = 8 m; bodies dropped from 3 m above their ground settle on it.
  GameObject* t = engine.CreateGameObject("Terrain");
  t->transform().set_position({-2, -1, -2});
  auto* terrain = t->AddComponent<TerrainCollider>();
  terrain->set_resolutionX(33);
  terrain->set_resolutionZ(33);
  terrain->set_cellSize({0.5f, 0.5f});
  std::vector<float> heights;
  for (int z = 0; z < 33; ++z)
    for (int x = 0; x < 33; ++x) {
      const float dx = x * 0.5f - 13, dz = z * 0.5f - 13;
      const float hump = 3 - (dx * dx + dz * dz);
      heights.push_back(std::max({0.0f, hump, x >= 20 ? 1.0f : 0.0f}));
    }
  terrain->set_heights(std::move(heights));
  struct Drop {
    const char* name;
    Vector3 at;  // where it lands, in world space
  };
  const Drop drops[] = {{"Flat", {1, 0, 1}},
                        {"StepTop", {9, 0, 1}},
                        {"StepFoot", {5.5f, 0, 1}},
                        {"HumpTop", {11, 0, 11}},
                        {"TileEdge", {2, 0, 12}}};
  std::vector<GameObject*> boxes;
  for (const Drop& d : drops) {
    const float ground = -1 + terrain->SampleHeight(d.at.x + 2, d.at.z + 2);
    boxes.push_back(Box(d.name, {d.at.x, ground + 3, d.at.z}, {0.6f, 0.4f, 0.6f}, 50));
  }
  Run(150);
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(drops[i].name);
    const Vector3 p = boxes[i]->transform().position();
    const float ground = -1 + terrain->SampleHeight(p.x + 2, p.z + 2);
    EXPECT_NEAR(p.y, ground + 0.2f, 0.08f);
  }
}

TEST_F(ContactTest, AHandlerMayDestroyTheOtherSide) {
  Ground();
  GameObject* a = Ball("A", {0, 1, 0}, {0, -5, 0});
  a->AddComponent<Crusher>();
  GameObject* b = Ball("B", {0, 1, 0.15f}, {0, -5, 0});
  b->AddComponent<Crusher>();
  GameObject* c = Ball("C", {3, 0.2f, 0}, {0, -5, 0});
  auto* c_probe = c->AddComponent<ContactProbe>();
  const Handle<GameObject> ground(engine.Find("Ground"));
  // C lands first and hears of it; then A and B meet each other and the ground in the same
  // steps, each destroying what it hits before the other side's report goes out.
  Run(30);
  EXPECT_FALSE(ground);
  EXPECT_EQ(c_probe->hits.size(), 1u);
  EXPECT_EQ(static_cast<int>(engine.Find("A") != nullptr) + (engine.Find("B") != nullptr), 1);
}

TEST_F(ContactTest, TriggersFireOncePerEntryAndFollowTheCollisionMatrix) {
  constexpr int kSkipped = 12;
  Physics::IgnoreLayerCollision(kSkipped, 0);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, kSkipped));
  GameObject* gate = Box("Gate", {0, 2, 0}, {4, 4, 1});
  gate->GetComponent<BoxCollider>()->set_isTrigger(true);
  auto* gate_probe = gate->AddComponent<ContactProbe>();
  GameObject* seen = Ball("Seen", {-1, 2, -3}, {0, 0, 5});
  auto* seen_probe = seen->AddComponent<ContactProbe>();
  GameObject* skipped = Ball("Skipped", {1, 2, -3}, {0, 0, 5});
  skipped->set_layer(kSkipped);
  auto* skipped_probe = skipped->AddComponent<ContactProbe>();
  Run(60);  // both pass right through the gate
  EXPECT_EQ(gate_probe->triggers, std::vector<std::string>{"Seen"});
  EXPECT_EQ(seen_probe->triggers, std::vector<std::string>{"Gate"});
  EXPECT_TRUE(skipped_probe->triggers.empty());
  EXPECT_TRUE(gate_probe->hits.empty());
  EXPECT_GT(skipped->transform().position().z, 1.0f);

  // Back through: a second entry. Resting inside: nothing more.
  seen->GetComponent<Rigidbody>()->set_velocity({0, 0, -5});
  Run(30);
  seen->GetComponent<Rigidbody>()->set_velocity({0, 0, 0});
  seen->transform().set_position({-1, 2, 0});
  Run(30);
  EXPECT_EQ(gate_probe->triggers.size(), 2u);

  // Allowed again, the skipped ball enters like any other.
  Physics::IgnoreLayerCollision(kSkipped, 0, false);
  skipped->transform().set_position({1, 2, 3});
  skipped->GetComponent<Rigidbody>()->set_velocity({0, 0, -5});
  Run(40);
  EXPECT_EQ(skipped_probe->triggers, std::vector<std::string>{"Gate"});
}

TEST_F(ContactTest, TheCollisionMatrixAppliesToSolidCollidersToo) {
  constexpr int kGhost = 13;
  Ground();
  GameObject* ghost = Ball("Ghost", {0, 1, 0}, {0, -3, 0});
  ghost->GetComponent<Rigidbody>()->set_useGravity(true);
  ghost->set_layer(kGhost);
  auto* probe = ghost->AddComponent<ContactProbe>();
  Physics::IgnoreLayerCollision(kGhost, 0);
  Run(60);
  EXPECT_LT(ghost->transform().position().y, -1.0f);
  EXPECT_TRUE(probe->hits.empty());
}

}  // namespace
}  // namespace rl
