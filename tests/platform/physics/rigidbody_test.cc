// Rigid bodies: force modes, gravity and kinematic switches, centre of mass, teleports, sleep.

#include <cmath>

#include "physics_fixture.h"
#include "platform/physics/sphere_collider.h"

namespace rl {
namespace {

class RigidbodyTest : public PhysicsTest {
 protected:
  Rigidbody* FreeBox(const std::string& name, const Vector3& position, float mass = 2) {
    GameObject* o = Box(name, position, {1, 1, 1}, mass);
    auto* rb = o->GetComponent<Rigidbody>();
    rb->set_useGravity(false);
    rb->set_angularDrag(0);
    return rb;
  }
};

TEST_F(RigidbodyTest, ForceModesChangeVelocityByTheirOwnRules) {
  struct Case {
    ForceMode mode;
    float expected_speed;  // after one 0.02 s step, from 10 units on a 2 kg body
  };
  const Case cases[] = {
      {ForceMode::kForce, 10.0f / 2 * kStep},
      {ForceMode::kAcceleration, 10.0f * kStep},
      {ForceMode::kImpulse, 10.0f / 2},
      {ForceMode::kVelocityChange, 10.0f},
  };
  float x = 0;
  for (const Case& c : cases) {
    Rigidbody* rb = FreeBox("Box", {x += 5, 0, 0});
    rb->AddForce({0, 0, 10}, c.mode);
    Run(1);
    EXPECT_NEAR(rb->velocity().z, c.expected_speed, 1e-4f) << static_cast<int>(c.mode);
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 0, 1e-6f);
  }
  // Off the centre of mass a push also turns the body; a torque only turns it.
  Rigidbody* pushed = FreeBox("Pushed", {0, 0, 20});
  pushed->AddForceAtPosition({0, 0, 10}, pushed->worldCenterOfMass() + Vector3{0.5f, 0, 0},
                             ForceMode::kImpulse);
  Rigidbody* twisted = FreeBox("Twisted", {0, 0, 30});
  twisted->AddTorque({0, 3, 0}, ForceMode::kImpulse);
  Run(1);
  EXPECT_NEAR(pushed->velocity().z, 5, 1e-4f);
  EXPECT_LT(pushed->angularVelocity().y, -0.1f);  // +Z push right of centre yaws left
  EXPECT_NEAR(twisted->velocity().magnitude(), 0, 1e-6f);
  // A 1 m cube of 2 kg: I = m / 6 = 1/3 kg·m², so 3 N·m·s gives 9 rad/s.
  EXPECT_NEAR(twisted->angularVelocity().y, 9, 1e-3f);
}

TEST_F(RigidbodyTest, GravityAndKinematicSwitches) {
  Ground();
  Rigidbody* floating = FreeBox("Floating", {0, 5, 0});
  Rigidbody* falling = FreeBox("Falling", {3, 5, 0});
  falling->set_useGravity(true);
  Run(25);
  EXPECT_NEAR(floating->position().y, 5, 1e-5f);
  EXPECT_LT(falling->position().y, 4);
  floating->set_useGravity(true);
  Run(1);
  EXPECT_LT(floating->velocity().y, 0);

  // A kinematic paddle moved by its transform shoves a box and is not shoved back.
  Rigidbody* paddle = FreeBox("Paddle", {10, 0.6f, -2}, 50);
  paddle->set_isKinematic(true);
  Rigidbody* box = FreeBox("Box", {10, 0.6f, 0}, 2);
  box->set_useGravity(true);
  for (int i = 1; i <= 50; ++i) {
    paddle->transform().set_position({10, 0.6f, -2 + i * 0.04f});
    Run(1);
    ASSERT_NEAR(paddle->transform().position().z, -2 + i * 0.04f, 1e-5f);
  }
  EXPECT_GT(box->position().z, 0.5f);
  EXPECT_GT(box->velocity().z, 1.0f);
  // Back to dynamic, it falls like anything else.
  paddle->set_isKinematic(false);
  paddle->set_useGravity(true);
  Run(25);
  EXPECT_LT(paddle->position().y, 0.59f);
}

TEST_F(RigidbodyTest, CentreOfMassComesFromTheCollidersUntilSet) {
  // Two equal cubes at x = 0 and x = 2, the second on a child object.
  Rigidbody* rb = FreeBox("Dumbbell", {0, 0, 0});
  GameObject* other = engine.CreateGameObject("Other", &rb->transform());
  other->transform().set_localPosition({2, 0, 0});
  other->AddComponent<BoxCollider>();
  EXPECT_NEAR(rb->centerOfMass().x, 1, 1e-5f);
  rb->set_centerOfMass({0.25f, 0, 0});
  EXPECT_NEAR(rb->centerOfMass().x, 0.25f, 1e-6f);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 0.25f, 1e-6f);
  // Where it is held decides how a push turns it.
  rb->AddForceAtPosition({0, 0, 1}, {0.25f, 0, 0}, ForceMode::kImpulse);
  Run(1);
  EXPECT_NEAR(rb->angularVelocity().magnitude(), 0, 1e-5f);
  rb->ResetCenterOfMass();
  EXPECT_NEAR(rb->centerOfMass().x, 1, 1e-5f);
  // The object did not jump when its centre of mass moved.
  EXPECT_NEAR(rb->position().x, 0, 1e-5f);
}

TEST_F(RigidbodyTest, WritingTheTransformTeleportsAndKeepsVelocity) {
  Rigidbody* rb = FreeBox("Box", {0, 0, 0});
  rb->set_velocity({1, 0, 0});
  Run(10);
  rb->transform().set_position({50, 5, 0});
  // A ray before the next step already finds it there.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({50, 10, 0}, {0, -1, 0}, &hit));
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
  Run(1);
  EXPECT_NEAR(rb->position().x, 50 + kStep, 1e-4f);
  EXPECT_NEAR(rb->position().y, 5, 1e-5f);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

TEST_F(RigidbodyTest, RestingBodiesSleepUntilSomethingWakesThem) {
  Ground();
  GameObject* ball = engine.CreateGameObject("Ball");
  ball->transform().set_position({0, 0.5f, 0});
  ball->AddComponent<SphereCollider>()->set_radius(0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  Run(200);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_EQ(PhysicsWorld::Of(engine).AwakeBodyCount(), 0);
  const Vector3 rest = rb->position();
  Run(50);
  EXPECT_EQ(rb->position(), rest);
  rb->AddForce({0, 0, 500});
  Run(10);
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_GT(rb->position().z, rest.z + 0.1f);
  // Disabled, the body leaves the world and keeps its velocity for when it comes back.
  const Vector3 v = rb->velocity();
  rb->set_enabled(false);
  EXPECT_EQ(rb->velocity(), v);
  rb->set_enabled(true);
  EXPECT_NEAR((rb->velocity() - v).magnitude(), 0, 1e-6f);
}

}  // namespace
}  // namespace rl
