// VehicleRecovery with Jeep_03 on real physics: flipped, fallen off the edge, out of bounds,
// wedged against a wall or rolled back, the vehicle comes back upright and at rest at the last
// way-point behind it, facing along the course; each recovery is announced with its cost.

#include "vehicle/vehicle_recovery.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/ui_label.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

// Way-points every 20 m along +Z from z = -30.
constexpr float kFirstWaypoint = -30;
constexpr float kSpacing = 20;
constexpr int kWaypoints = 5;

class VehicleRecoveryTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    engine().input().set_source(&input_);
  }
  // Flat ground from z = -50 to `end` (its edge), 40 m wide, top at y = 0.
  void Ground(float end) {
    GameObject* g = engine().CreateGameObject("Ground");
    g->transform().set_position({0, -0.5f, (end - 50) * 0.5f});
    g->AddComponent<BoxCollider>()->set_size({40, 1, end + 50});
  }
  void Wall(float z) {
    GameObject* g = engine().CreateGameObject("Wall");
    g->transform().set_position({0, 1.5f, z});
    g->AddComponent<BoxCollider>()->set_size({40, 3, 1});
  }
  VehicleRecovery* Course() {
    for (int i = 0; i < kWaypoints; ++i) {
      GameObject* w = engine().CreateGameObject("WP0" + std::to_string(i));
      w->set_tag("Waypoint");
      w->transform().set_position({0, 0, kFirstWaypoint + kSpacing * static_cast<float>(i)});
    }
    GameObject* flow = engine().CreateGameObject("LevelFlow");
    auto* recovery = flow->AddComponent<VehicleRecovery>();
    recovery->killHeight = -10;
    GameObject* notice = engine().CreateGameObject("Notice");
    recovery->notice = notice->AddComponent<UILabel>();
    car_ = engine().Instantiate("CARS/Jeep_03", Vector3{0, 0.8f, -45}, Quaternion::Identity());
    EXPECT_NE(car_, nullptr);
    body_ = car_->GetComponent<Rigidbody>();
    Step(25);
    return recovery;
  }
  Vector3 Position() const { return car_->transform().position(); }
  // Drives with the throttle until the vehicle is at z (forward) or for at most `seconds`.
  void DriveTo(float z, float throttle = 1, float seconds = 30) {
    input_.SetAxis("Vertical", throttle);
    for (int i = 0; i < seconds / kStep; ++i) {
      if (throttle > 0 ? Position().z >= z : Position().z <= z) break;
      Step();
    }
    input_.SetAxis("Vertical", 0);
  }
  // Steps until the vehicle has been recovered (or `seconds` passed); the seconds it took.
  float UntilRecovered(const VehicleRecovery& recovery, float seconds) {
    const int before = recovery.recoveries;
    float waited = 0;
    while (recovery.recoveries == before && waited < seconds) {
      Step();
      waited += kStep;
    }
    return waited;
  }
  void PressR() {
    input_.KeyDown(KeyCode::kR);
    Step();
    input_.KeyUp(KeyCode::kR);
  }

  ScriptedInput input_;
  GameObject* car_ = nullptr;
  Rigidbody* body_ = nullptr;
};

TEST_F(VehicleRecoveryTest, AStrandedVehicleComesBackUprightAtRestAtTheLastWaypointBehindIt) {
  enum class How { kFlip, kFallOffTheEdge, kOutOfBounds, kWedge, kRollBack };
  struct Case {
    const char* name;
    How how;
    int expected_waypoint;  // where it comes back: WP0n
    float within;           // s from being stranded to being recovered
  };
  const Case cases[] = {
      // Flipped onto its roof past WP01: by itself after upsideDownSeconds.
      {"flipped", How::kFlip, 1, 4.5f},
      // Off the edge past WP04: below the kill height, then outsideSeconds.
      {"fallen", How::kFallOffTheEdge, 4, 3.5f},
      // Across the world's edge past WP04, on ground that goes on: at once, then outsideSeconds.
      {"out of bounds", How::kOutOfBounds, 4, 1.5f},
      // Pressed against a wall past WP02: the R key, at once.
      {"wedged", How::kWedge, 2, kStep},
      // Past WP02, then backed up behind it: WP01, never the way-point ahead of it.
      {"rolled back", How::kRollBack, 1, kStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    engine().input().set_source(&input_);
    Ground(c.how == How::kFallOffTheEdge ? 60 : 200);
    if (c.how == How::kWedge) Wall(20);
    VehicleRecovery* recovery = Course();
    if (c.how == How::kOutOfBounds) recovery->worldBounds = {-20, -50, 20, 60};
    float waited = 0;
    switch (c.how) {
      case How::kFlip:
        DriveTo(0);
        car_->transform().SetPositionAndRotation(Position() + Vector3{0, 1.5f, 0},
                                                 Quaternion::Euler(0, 0, 180));
        body_->set_velocity({});
        body_->set_angularVelocity({});
        waited = UntilRecovered(*recovery, 10);
        break;
      case How::kFallOffTheEdge:
      case How::kOutOfBounds:
        DriveTo(60);
        waited = UntilRecovered(*recovery, 10);
        break;
      case How::kWedge:
        input_.SetAxis("Vertical", 1);
        Step(300);  // 6 s against the wall, throttle open
        EXPECT_LT(body_->velocity().magnitude(), 0.5f) << "not wedged";
        input_.SetAxis("Vertical", 0);
        PressR();
        waited = recovery->recoveries == 1 ? kStep : 99;
        break;
      case How::kRollBack:
        DriveTo(6);
        input_.KeyDown(KeyCode::kSpace);
        Step(100);  // braked to a stop
        input_.KeyUp(KeyCode::kSpace);
        DriveTo(3, -1);
        EXPECT_EQ(recovery->lastPassed(), 2);
        PressR();
        waited = recovery->recoveries == 1 ? kStep : 99;
        break;
    }
    EXPECT_EQ(recovery->recoveries, 1);
    EXPECT_LE(waited, c.within);
    const Vector3 wp{0, 0, kFirstWaypoint + kSpacing * static_cast<float>(c.expected_waypoint)};
    EXPECT_NEAR(Position().x, wp.x, 0.1f);
    EXPECT_NEAR(Position().z, wp.z, 0.1f);
    Step(100);  // 2 s to settle on its wheels
    EXPECT_EQ(recovery->recoveries, 1) << "recovered again";
    EXPECT_GT(car_->transform().up().y, 0.98f) << "not upright";
    EXPECT_LT(body_->velocity().magnitude(), 0.2f) << "not at rest";
    EXPECT_GT(car_->transform().forward().z, 0.98f) << "not facing the next way-point";
    EXPECT_NEAR(Position().z, wp.z, 0.3f);
    EXPECT_LT(Position().y, 1.0f) << "not on the ground";
    EXPECT_GT(Position().y, 0.2f) << "not on the ground";
    for (const _Wheel& w : car_->GetComponent<CarController>()->wheels)
      EXPECT_TRUE(w.wc->isGrounded());
  }
}

TEST_F(VehicleRecoveryTest, EachRecoveryAnnouncesItsCostAndNoneHappensWhilePausedOrFinished) {
  Ground(200);
  VehicleRecovery* recovery = Course();
  recovery->cost = 75;
  struct Flow {
    std::vector<int> booked;
    void VehicleRecovery__OnRecover(int cost) { booked.push_back(cost); }
  } flow;
  std::vector<int>& booked = flow.booked;
  VehicleRecovery::_OnRecover.Add(&flow, &Flow::VehicleRecovery__OnRecover);
  DriveTo(-40);
  PressR();
  EXPECT_EQ(booked, std::vector<int>{75});
  EXPECT_EQ(recovery->notice->text, "Back on the course: -75 coins");
  // Before the first way-point it goes back to where it started.
  EXPECT_NEAR(Position().z, -45, 0.1f);

  auto* controller = car_->GetComponent<CarController>();
  controller->onpause = true;
  PressR();
  recovery->Recover();  // the HUD button
  controller->onpause = false;
  controller->onfinish = true;
  car_->transform().set_rotation(Quaternion::Euler(0, 0, 180));
  Step(300);  // upside down for 6 s
  EXPECT_EQ(recovery->recoveries, 1);
  EXPECT_EQ(booked.size(), 1u);
  VehicleRecovery::_OnRecover.Remove(&flow, &Flow::VehicleRecovery__OnRecover);
}

}  // namespace
}  // namespace rl::testing
