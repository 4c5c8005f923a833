// The test vehicle on real physics: how it rests, drives, brakes, steers and holds on slopes.

#include <cmath>

#include "physics_fixture.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

class VehicleTest : public PhysicsTest {
 protected:
  // Long enough for a top-speed run; its top face is at y = 0.
  void LongGround() { Ground()->transform().set_localScale({4, 1, 4}); }
  float Heading(const TestVehicle& v) const {
    const Vector3 f = v.root->transform().forward();
    return std::atan2(f.x, f.z) * mathf::kRad2Deg;  // positive: turned right
  }
};

TEST_F(VehicleTest, SettlesOnItsSpringsAndSleepsWithoutCreeping) {
  Ground();
  TestVehicle v = Vehicle({0, TestVehicle::kRideHeight + 0.15f, 0});
  Run(150);
  for (WheelCollider* w : v.wheels) {
    EXPECT_TRUE(w->isGrounded());
    EXPECT_FALSE(w->springOverExtended());
    EXPECT_FALSE(w->springBottomedOut());
    // Static load over the spring rate: 1500 kg * 9.81 / 4 / (9000 N / 0.3 m) = 0.123 m.
    EXPECT_NEAR(w->springTravel(), TestVehicle::kSpringLength - 0.1226f, 0.003f);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(&hit));
    EXPECT_NEAR(hit.force, TestVehicle::kMass * 9.81f / 4, 5.0f);
    EXPECT_EQ(hit.collider->gameObject()->name(), "Ground");
  }
  const Vector3 settled = v.root->transform().position();
  Run(500);
  EXPECT_LT(Vector3::Distance(v.root->transform().position(), settled), 1e-3f);
  EXPECT_TRUE(v.body->IsSleeping());
  EXPECT_EQ(PhysicsWorld::Of(engine).AwakeBodyCount(), 0);
  // Torque wakes it.
  v.Drive(200, 0, 0);
  Run(5);
  EXPECT_FALSE(v.body->IsSleeping());
  EXPECT_GT(v.ForwardSpeed(), 0.05f);
}

TEST_F(VehicleTest, FullThrottleReachesAPlausibleTopSpeedStraightAhead) {
  LongGround();
  TestVehicle v = Vehicle();
  Run(50);
  v.Drive(400, 0, 0);
  Run(1500);  // 30 s
  const float at30 = v.ForwardSpeed();
  Run(250);
  const float at35 = v.ForwardSpeed();
  // Drive 4 * 400 N·m / 0.38 m = 4.2 kN against drag 0.1/s * 1500 kg * v and rolling
  // resistance: about 27 m/s (97 km/h).
  EXPECT_GT(at35, 22.0f);
  EXPECT_LT(at35, 32.0f);
  EXPECT_LT(at35 - at30, 1.0f) << "still accelerating hard after 30 s";
  const Vector3 p = v.root->transform().position();
  EXPECT_GT(p.z, 400.0f);
  EXPECT_LT(std::fabs(p.x), 1.0f);
  EXPECT_GT(v.root->transform().up().y, 0.99f);
  // Rolling without much slip: the wheels turn at the ground speed.
  EXPECT_NEAR(v.wheels[0]->spinVelocity() * TestVehicle::kWheelRadius, at35, 0.05f * at35);
}

TEST_F(VehicleTest, BrakingFrom20MetresPerSecondStopsWithinAPlausibleDistance) {
  LongGround();
  TestVehicle v = Vehicle();
  Run(50);
  v.Drive(400, 0, 0);
  while (v.ForwardSpeed() < 20) Run(1);
  v.Drive(0, 3000, 0);
  const float start = v.root->transform().position().z;
  int steps = 0;
  while (v.ForwardSpeed() > 0.05f && steps < 1000) {
    Run(1);
    ++steps;
    for (WheelCollider* w : v.wheels) ASSERT_GE(w->brakeTorque(), 0);
  }
  const float distance = v.root->transform().position().z - start;
  // Locked tyres slide at 0.75 g: v² / 2a = 27 m; anything from 15 to 40 m is a real car.
  EXPECT_GT(distance, 15.0f);
  EXPECT_LT(distance, 40.0f);
  EXPECT_LT(std::fabs(v.root->transform().position().x), 0.5f);
  // Stopped means stopped: once the body has rocked back from the nose dive, no creep.
  Run(50);
  const Vector3 stopped = v.body->worldCenterOfMass();
  Run(150);
  EXPECT_LT(Vector3::Distance(v.body->worldCenterOfMass(), stopped), 0.005f);
}

struct DriveCase {
  const char* name;
  float motor;
  float steer;
  float min_z, max_z;  // displacement along the start heading after 3 s
  float heading_sign;  // sign of the heading change (0: straight)
};

TEST_F(VehicleTest, TorqueAndSteerMoveItTheRightWay) {
  const DriveCase cases[] = {
      {"forward", 400, 0, 5, 100, 0},
      {"reverse", -400, 0, -100, -5, 0},
      {"forward right", 400, 20, 2, 100, 1},
      {"forward left", 400, -20, 2, 100, -1},
      {"reverse right", -400, 20, -100, -2, -1},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject* ground = e.CreateGameObject("Ground");
    ground->transform().set_position({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->set_size({1000, 1, 1000});
    TestVehicle v = TestVehicle::Create(e, {0, TestVehicle::kRideHeight, 0});
    e.RunFrames(25, kStep);
    v.Drive(c.motor, 0, c.steer);
    e.RunFrames(150, kStep);
    const Vector3 p = v.root->transform().position();
    EXPECT_GT(p.z, c.min_z);
    EXPECT_LT(p.z, c.max_z);
    const float heading = Heading(v);
    if (c.heading_sign == 0) {
      EXPECT_LT(std::fabs(heading), 1.0f);
      EXPECT_LT(std::fabs(p.x), 0.3f);
    } else {
      EXPECT_GT(heading * c.heading_sign, 10.0f);
      // Turning right while going forward moves it to +X; backing with right lock too.
      EXPECT_GT(p.x * (c.steer > 0 ? 1 : -1), 0.5f);
    }
    EXPECT_GT(v.root->transform().up().y, 0.95f);
  }
}

TEST_F(VehicleTest, BrakesHoldItOnA25DegreeSlopeAndReleasingLetsItRoll) {
  // A ramp rising toward +Z; the vehicle stands on it facing uphill.
  const Quaternion tilt = Quaternion::Euler(-25, 0, 0);
  GameObject* ramp = engine.CreateGameObject("Ramp");
  ramp->transform().set_rotation(tilt);
  ramp->AddComponent<BoxCollider>()->set_size({20, 1, 80});
  TestVehicle v = Vehicle(tilt * Vector3{0, 0.5f + TestVehicle::kRideHeight + 0.02f, 0}, tilt);
  v.Drive(0, 2000, 0);
  Run(150);
  const Vector3 held = v.root->transform().position();
  Run(250);
  EXPECT_LT(Vector3::Distance(v.root->transform().position(), held), 0.02f);
  for (WheelCollider* w : v.wheels) EXPECT_TRUE(w->isGrounded());
  // Without brakes the same vehicle rolls back down the slope.
  v.Drive(0, 0, 0);
  Run(100);
  EXPECT_LT(v.ForwardSpeed(), -2.0f);
}

TEST_F(VehicleTest, WheelsKeepTheGroundOnRoughTerrain) {
  // 0.15 m bumps every 3 m, crossing the path at an angle so the wheels hit them in turn.
  GameObject* t = engine.CreateGameObject("Terrain");
  t->transform().set_position({-64, 0, -16});
  auto* terrain = t->AddComponent<TerrainCollider>();
  terrain->set_resolutionX(129);
  terrain->set_resolutionZ(257);
  terrain->set_cellSize({1, 1});
  std::vector<float> heights(129 * 257);
  for (int z = 0; z < 257; ++z)
    for (int x = 0; x < 129; ++x)
      heights[static_cast<size_t>(z * 129 + x)] =
          0.15f * std::sin(z * 2.1f) * std::cos(x * 1.3f) + 0.1f * std::sin(z * 0.4f + x * 0.2f);
  terrain->set_heights(std::move(heights));
  TestVehicle v = Vehicle({0, TestVehicle::kRideHeight + 0.4f, 0});
  Run(50);
  v.Drive(300, 0, 0);
  int grounded = 0, samples = 0;
  for (int i = 0; i < 600; ++i) {
    Run(1);
    for (WheelCollider* w : v.wheels) {
      grounded += w->isGrounded();
      ++samples;
    }
  }
  EXPECT_GT(static_cast<float>(grounded) / samples, 0.95f);
  EXPECT_GT(v.root->transform().position().z, 40.0f);
  EXPECT_GT(v.root->transform().up().y, 0.9f);
}

TEST_F(VehicleTest, WheelsFeelACoarseTurnedFieldWhoseNearestSampleLiesLow) {
  // One 40 m cell, turned a quarter round: the sample at the grid's corner sits 5 m down, the
  // other three at 0, so the triangle under the vehicle (near the far corner) is flat at 0 while
  // the sample its wheels lie closest to in grid order is far below every ray.
  GameObject* t = engine.CreateGameObject("Field");
  const Quaternion turn = Quaternion::Euler(0, 90, 0);
  t->transform().set_rotation(turn);
  t->transform().set_position(-(turn * Vector3{35, 0, 35}));
  auto* field = t->AddComponent<TerrainCollider>();
  field->set_resolutionX(2);
  field->set_resolutionZ(2);
  field->set_cellSize({40, 40});
  field->set_heights({-5, 0, 0, 0});
  TestVehicle v = Vehicle({0, TestVehicle::kRideHeight + 0.1f, 0});
  Run(120);
  for (WheelCollider* w : v.wheels) EXPECT_TRUE(w->isGrounded());
  EXPECT_NEAR(v.root->transform().position().y, TestVehicle::kRideHeight, 0.2f);
}

TEST_F(VehicleTest, ATriggerPadOnTheGroundDoesNotLiftTheWheels) {
  Ground();
  // Lying on the ground and reaching up past the rims: the wheel rays pass through it.
  GameObject* pad = Box("Pad", {0, 0.25f, 6}, {6, 0.5f, 4});
  pad->GetComponent<BoxCollider>()->set_isTrigger(true);
  auto* pad_probe = pad->AddComponent<ContactProbe>();
  TestVehicle v = Vehicle();
  auto* car_probe = v.root->AddComponent<ContactProbe>();
  Run(50);
  const float rest_travel = v.wheels[0]->springTravel();
  v.Drive(150, 0, 0);
  int on_pad_steps = 0;
  for (int i = 0; i < 400; ++i) {
    Run(1);
    const float z = v.wheels[0]->worldPosition().z;
    if (z < 4.5f || z > 7.5f) continue;
    ++on_pad_steps;
    WheelHit hit;
    ASSERT_TRUE(v.wheels[0]->GetGroundHit(&hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Ground");
    EXPECT_NEAR(v.wheels[0]->springTravel(), rest_travel, 0.03f);
  }
  EXPECT_GT(on_pad_steps, 5);
  // The pad still noticed the vehicle: each of its five colliders (body box, four rims)
  // entered once, reported to the pad and to the vehicle's root.
  EXPECT_EQ(pad_probe->triggers.size(), 5u);
  EXPECT_EQ(car_probe->triggers.size(), 5u);
}

TEST_F(VehicleTest, WheelsPushADynamicBodyTheyStandOn) {
  // A loose platform on ice: the vehicle's traction must shove it backwards.
  Ground(0);
  GameObject* platform = Box("Platform", {0, 0.25f, 0}, {6, 0.5f, 12}, 400);
  platform->GetComponent<BoxCollider>()->friction = 0;
  TestVehicle v = Vehicle({0, 0.5f + TestVehicle::kRideHeight + 0.05f, 0});
  Run(50);
  WheelHit hit;
  ASSERT_TRUE(v.wheels[0]->GetGroundHit(&hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "Platform");
  v.Drive(300, 0, 0);
  Run(50);
  EXPECT_GT(v.body->velocity().z, 0.3f);
  EXPECT_LT(platform->GetComponent<Rigidbody>()->velocity().z, -0.3f);
}

TEST_F(VehicleTest, TuningReinitialisesInertiaAndTheVisualFollowsTheWheel) {
  Ground();
  TestVehicle v = Vehicle();
  WheelCollider& w = *v.wheels[1];
  EXPECT_FLOAT_EQ(w.inertia(), TestVehicle::kWheelMass * 0.38f * 0.38f);
  for (float radius : {0.3f, 0.45f}) {
    w.set_radius(radius);
    w.Reinitialize();
    EXPECT_FLOAT_EQ(w.inertia(), TestVehicle::kWheelMass * radius * radius);
  }
  w.set_radius(TestVehicle::kWheelRadius);
  w.Reinitialize();
  w.set_brakeTorque(-50);
  EXPECT_EQ(w.brakeTorque(), 0);
  w.set_rimOffset(0.1f);
  v.Drive(200, 0, 15);
  Run(60);
  GameObject* visual = w.visual.get();
  ASSERT_NE(visual, nullptr);
  EXPECT_LT(Vector3::Distance(visual->transform().position(), w.worldPosition()), 1e-4f);
  // The right front wheel stands out to the right of its mount.
  const Vector3 mount_local = v.root->transform().InverseTransformPoint(w.worldPosition());
  EXPECT_NEAR(mount_local.x, TestVehicle::kHalfTrack + 0.1f, 0.01f);
  // Steered right: the visual's axle (spin leaves it alone) is turned 15 degrees to the right.
  const Vector3 axle = v.root->transform().InverseTransformDirection(visual->transform().right());
  EXPECT_NEAR(std::atan2(-axle.z, axle.x) * mathf::kRad2Deg, 15.0f, 0.5f);
  EXPECT_GT(w.rpm(), 10.0f);
}

}  // namespace
}  // namespace rl
