// Water on a generated racecourse slows a vehicle driving through it and leaves one beside it
// alone.

#include "levels/water_zone.h"

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "garage/game_db.h"
#include "level_gen/race_scene.h"
#include "platform/engine/scene_manager.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class WaterZoneTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    engine().CreateGameObject("DATABASE")->AddComponent<GameDB>();
    Step();
    const levels::RaceRecipe rr = levels::MakeRacecourseRecipe(1);
    ASSERT_FALSE(rr.splashes.empty());
    engine().scenes().Register(rr.scene, levels::BuildRaceScene(rr));
    ASSERT_TRUE(GameApp::OpenFirstScene(engine(), rr.scene));
    Step();
    for (CarController* c : engine().FindObjectsOfType<CarController>())
      if (!c->garageMode) car_ = c->GetComponent<Rigidbody>();
    ASSERT_NE(car_, nullptr);
    splash_ = GameObject::Find("Splash1")->GetComponent<WaterZone>();
    ASSERT_NE(splash_, nullptr);
  }
  // The horizontal speed after a second of sliding with the body held at `at`, level, at 15 m/s
  // along the splash; gravity kept out by holding the height.
  float SpeedAfter(const Vector3& at) {
    const Quaternion along = splash_->transform().rotation();
    for (int i = 0; i < 50; ++i) {
      car_->transform().set_position(at);
      car_->transform().set_rotation(along);
      if (i == 0) car_->set_velocity(along * Vector3{0, 0, 15});
      car_->set_velocity({car_->velocity().x, 0, car_->velocity().z});
      Step();
    }
    const Vector3 v = car_->velocity();
    return Vector3{v.x, 0, v.z}.magnitude();
  }

  Rigidbody* car_ = nullptr;
  WaterZone* splash_ = nullptr;
};

TEST_F(WaterZoneTest, WaterDragsTheVehicleThroughItAndNotBesideIt) {
  const Vector3 centre = splash_->transform().position();
  EXPECT_TRUE(splash_->Contains(centre + Vector3{0, 0.5f, 0}));
  EXPECT_FALSE(splash_->Contains(centre + Vector3{0, splash_->reach + 0.5f, 0}));
  const Vector3 side = splash_->transform().rotation() * Vector3{1, 0, 0};
  EXPECT_FALSE(splash_->Contains(centre + side * (splash_->transform().lossyScale().x * 0.5f + 1)));

  // The splash lifted far above the course, and the vehicle with it, so no wheel touches
  // anything: the only difference between the two slides is the water.
  splash_->transform().set_position(centre + Vector3{0, 300, 0});
  const Vector3 above = splash_->transform().position() + Vector3{0, 0.2f, 0};
  const float in_water = SpeedAfter(above);
  const float dry = SpeedAfter(above + side * 60);
  EXPECT_LT(in_water, dry * 0.85f) << in_water << " vs " << dry;
  EXPECT_GT(in_water, dry * 0.6f) << "a splash slows, it does not stop";
}

}  // namespace
}  // namespace rl::testing
