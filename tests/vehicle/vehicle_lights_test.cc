// Jeep_03's lamps on real physics: dark tail glow while driving on, the brake lamps while the
// brake is held and while the throttle works against the way it rolls, the reverse lamps while
// it backs up, and nothing lit on a display model.

#include "vehicle/vehicle_lights.h"
#include "platform/engine/input.h"
#include "platform/physics/box_collider.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class VehicleLightsTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    engine().input().set_source(&input_);
    GameObject* g = engine().CreateGameObject("Ground");
    g->transform().set_position({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->set_size({400, 1, 400});
    car_ = engine().Instantiate("CARS/Jeep_03", {0, 1, 0}, Quaternion::Identity());
    ASSERT_NE(car_, nullptr);
    lights_ = car_->GetComponent<VehicleLights>();
    ASSERT_NE(lights_, nullptr);
    // The source tree has no generated models: the lamps' materials stand in for the file's.
    MeshRenderer* body = lights_->body.get();
    ASSERT_NE(body, nullptr);
    body->materials.resize(2);
    body->materials[0].name = "Taillight";
    body->materials[1].name = "ReverseLight";
    Step(30);
  }
  Color Glow(int material) {
    return lights_->body->materials[static_cast<size_t>(material)].GetColor("_EmissionColor");
  }
  ScriptedInput input_;
  GameObject* car_ = nullptr;
  VehicleLights* lights_ = nullptr;
};

TEST_F(VehicleLightsTest, BrakeAndReverseLampsFollowTheDriving) {
  input_.SetAxis("Vertical", 1);
  Step(100);
  EXPECT_FALSE(lights_->braking());
  EXPECT_EQ(Glow(0), lights_->tailGlow);
  // Throttle back while still rolling forward: braking.
  input_.SetAxis("Vertical", -1);
  Step(3);
  EXPECT_TRUE(lights_->braking());
  EXPECT_EQ(Glow(0), lights_->brakeGlow);
  EXPECT_FALSE(lights_->reversing());
  // Held until it rolls backwards: reversing, and no longer braking.
  Step(400);
  EXPECT_TRUE(lights_->reversing());
  EXPECT_FALSE(lights_->braking());
  EXPECT_EQ(Glow(1), lights_->reverseGlow);
  // The brake key, whatever the throttle.
  input_.SetAxis("Vertical", 0);
  input_.KeyDown(KeyCode::kSpace);
  Step(2);
  EXPECT_TRUE(lights_->braking());
  input_.KeyUp(KeyCode::kSpace);
}

TEST_F(VehicleLightsTest, ADisplayModelKeepsItsLampsDark) {
  car_->GetComponent<CarController>()->garageMode = true;
  input_.KeyDown(KeyCode::kSpace);
  Step(2);
  EXPECT_FALSE(lights_->braking());
  EXPECT_EQ(Glow(0), lights_->tailGlow);
  EXPECT_EQ(Glow(1), (Color{0, 0, 0, 1}));
}

}  // namespace
}  // namespace rl::testing
