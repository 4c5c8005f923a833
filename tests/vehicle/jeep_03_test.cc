// The first vehicle template on real physics, driven through the keyboard axes as a player
// drives it: it must climb, reach its top speed and corner without rolling over.

#include <cmath>
#include <string>

#include "core/mathf.h"
#include "platform/engine/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class Jeep03Test : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    engine().input().set_source(&input_);
  }
  // Static ground: a box whose top face passes through the origin, tilted by pitch degrees
  // (negative rises toward +Z).
  void Ground(float pitch = 0) {
    GameObject* g = engine().CreateGameObject("Ground");
    const Quaternion tilt = Quaternion::Euler(pitch, 0, 0);
    g->transform().SetPositionAndRotation(tilt * Vector3{0, -0.5f, 0}, tilt);
    g->AddComponent<BoxCollider>()->set_size({400, 1, 2000});
  }
  GameObject* Spawn(const Vector3& position, const Quaternion& rotation = Quaternion::Identity()) {
    GameObject* car = engine().Instantiate("CARS/Jeep_03", position, rotation);
    EXPECT_NE(car, nullptr);
    body_ = car->GetComponent<Rigidbody>();
    return car;
  }
  void Axes(float steer, float throttle) {
    input_.SetAxis("Horizontal", steer);
    input_.SetAxis("Vertical", throttle);
  }
  float ForwardSpeed(const GameObject* car) const {
    return Vector3::Dot(body_->velocity(), car->transform().forward());
  }

  float Yaw(const GameObject* car) const {
    const Vector3 f = car->transform().forward();
    return std::atan2(f.x, f.z) * mathf::kRad2Deg;
  }
  // Throttle on the stick that holds the forward speed near `speed`.
  void HoldSpeed(const GameObject* car, float speed) {
    input_.SetAxis("Vertical", mathf::Clamp((speed - ForwardSpeed(car)) * 0.5f, -1.0f, 1.0f));
  }

  ScriptedInput input_;
  Rigidbody* body_ = nullptr;
};

TEST_F(Jeep03Test, ClimbsAThirtyDegreeSlopeFromAStandstill) {
  Ground(-30);
  const Quaternion tilt = Quaternion::Euler(-30, 0, 0);
  GameObject* car = Spawn(tilt * Vector3{0, 0.75f, -30}, tilt);
  Step(50);  // settle on the slope, held by nothing but the tyres
  const float start = car->transform().position().y;
  Axes(0, 1);
  Step(750);
  const float climbed = car->transform().position().y - start;
  // 15 s up a 30-degree slope: over 25 m of height, still pointing uphill and upright.
  EXPECT_GT(climbed, 25.0f);
  EXPECT_GT(ForwardSpeed(car), 3.0f);
  EXPECT_LT(std::fabs(car->transform().position().x), 3.0f) << "veered off the fall line";
  EXPECT_GT(Vector3::Dot(car->transform().up(), tilt * Vector3::Up()), 0.95f);
}

TEST_F(Jeep03Test, TopsOutNearTwentyFiveMetresPerSecond) {
  Ground();
  GameObject* car = Spawn({0, 0.75f, -900});
  Step(25);
  Axes(0, 1);
  Step(2000);  // 40 s
  const float at40 = ForwardSpeed(car);
  Step(250);
  const float at45 = ForwardSpeed(car);
  EXPECT_NEAR(at45, 25.0f, 2.0f);
  EXPECT_LT(std::fabs(at45 - at40), 0.5f) << "not at its top speed yet";
  EXPECT_LT(std::fabs(car->transform().position().x), 2.0f);
}

TEST_F(Jeep03Test, StaysOnItsWheelsInAFullLockTurnAtTenMetresPerSecond) {
  Ground();
  GameObject* car = Spawn({0, 0.75f, -500});
  Step(25);
  Axes(0, 1);
  while (ForwardSpeed(car) < 10) Step();
  float lowest_up = 1;
  float turned = 0;
  Vector3 heading = car->transform().forward();
  for (int i = 0; i < 600; ++i) {
    // Full right lock, throttle held to keep about 10 m/s.
    Axes(1, mathf::Clamp((10 - ForwardSpeed(car)) * 0.5f, -1.0f, 1.0f));
    Step();
    lowest_up = std::min(lowest_up, car->transform().up().y);
    const Vector3 now = car->transform().forward();
    turned += Vector3::Angle(heading, now);
    heading = now;
  }
  EXPECT_GT(lowest_up, 0.85f) << "rolled too far";
  EXPECT_GT(turned, 360.0f) << "did not come round";
  for (const _Wheel& w : car->GetComponent<CarController>()->wheels)
    EXPECT_TRUE(w.wc->isGrounded());
}

// A player's tap of the Right key, 0.25 s at a steady speed: the heading changes by a few degrees
// and the vehicle settles on its new line, at every speed; the rate at which keyboard steering
// comes in and goes back falls with speed, so a tap at speed is no swerve.
TEST_F(Jeep03Test, ATapOfTheSteeringKeyTurnsAFewDegreesAtAnySpeed) {
  struct Case {
    float speed;        // m/s
    float least, most;  // degrees of heading change
  };
  const Case cases[] = {{5, 2, 8}, {10, 2, 7}, {20, 1.5f, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Restart();
    engine().input().set_source(&input_);
    Ground();
    GameObject* car = Spawn({0, 0.75f, -900});
    Step(25);
    for (int i = 0; i < 1500 && ForwardSpeed(car) < c.speed - 0.05f; ++i) {
      HoldSpeed(car, c.speed);
      Step();
    }
    for (int i = 0; i < 100; ++i) {  // 2 s to settle on the speed
      HoldSpeed(car, c.speed);
      Step();
    }
    const float before = Yaw(car);
    input_.KeyDown(KeyCode::kRightArrow);
    for (int i = 0; i < 13; ++i) {
      HoldSpeed(car, c.speed);
      Step();
    }
    input_.KeyUp(KeyCode::kRightArrow);
    float rate = 0;
    for (int i = 0; i < 150; ++i) {
      const float yaw = Yaw(car);
      HoldSpeed(car, c.speed);
      Step();
      rate = (Yaw(car) - yaw) / kStep;
    }
    const float turned = Yaw(car) - before;
    RecordProperty("tap_degrees_at_" + std::to_string(static_cast<int>(c.speed)) + "_mps",
                   std::to_string(turned));
    EXPECT_GT(turned, c.least);
    EXPECT_LT(turned, c.most);
    EXPECT_LT(std::fabs(rate), 0.2f) << "still turning 3 s after the tap";
  }
}

}  // namespace
}  // namespace rl::testing
