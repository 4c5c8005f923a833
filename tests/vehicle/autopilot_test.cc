// The autopilot's choices, seen through the input it feeds the vehicle.

#include "app/autopilot.h"
#include "core/log.h"
#include "platform/engine/input.h"
#include "platform/physics/box_collider.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

// Runs an Autopilot in a small built world and reads its decisions from the Input axes and its
// log. Each test lays ground, places a car at the origin facing +Z, tags way-points, and only then
// adds the pilot and steps the engine. The first test keeps the car from moving so that the pilot
// gives up; the second puts a wall in its way so that it reverses and tries again.
TEST_F(DriveFixture, AutopilotAimsAtTheFirstWaypointByNameAndGivesUpWhenStuck) {
  GameObject* ground = engine().CreateGameObject("Ground");
  ground->transform().set_position({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->set_size({200, 1, 200});
  GameObject* car = engine().Instantiate("CARS/Jeep_03", {0, 0.7f, 0}, Quaternion::Identity());
  car->GetComponent<CarController>()->vehicleIsActive = false;  // it will not get anywhere
  // Created out of order: the name decides, so WP00 (to the right) comes first.
  for (const auto& [name, x] : {std::pair{"WP01", -30.0f}, std::pair{"WP00", 30.0f}}) {
    GameObject* wp = engine().CreateGameObject(name);
    wp->set_tag(Autopilot::kWaypointTag);
    wp->transform().set_position({x, 0, 5});
  }
  auto* pilot = engine().AddSystem(std::make_unique<Autopilot>(engine()));
  // Shortened so that the 60 steps below outlast it; that holds as long as kStep is longer than
  // 1/60 s.
  pilot->stuckSeconds = 1;
  Step(2);
  EXPECT_EQ(pilot->waypoint_count(), 2);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1) << "full right toward WP00";
  EXPECT_GT(Input::GetAxis("Vertical"), 0.5f);
  EXPECT_FALSE(Input::GetKey(KeyCode::kSpace));

  // Capturing starts after the steering checks, so it holds only what the pilot logs while stuck.
  ScopedLogCapture log;
  Step(60);
  EXPECT_TRUE(pilot->done());
  EXPECT_TRUE(log.sink().Contains("no progress toward way-point 0"));
  EXPECT_TRUE(engine().application().quit_requested);
  engine().Frame(kStep);  // RunFrames stops at a quit request
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0) << "controls let go";
  EXPECT_EQ(Input::GetAxis("Vertical"), 0);
}

TEST_F(DriveFixture, AutopilotBacksOffAWallWithTheWheelTurnedTheOtherWay) {
  GameObject* ground = engine().CreateGameObject("Ground");
  ground->transform().set_position({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->set_size({200, 1, 200});
  GameObject* wall = engine().CreateGameObject("Wall");
  // The wall spans z 4.5 to 5.5 and x -15 to 15, too wide to be steered around on the direct line.
  wall->transform().set_position({0, 1, 5});
  wall->AddComponent<BoxCollider>()->set_size({30, 2, 1});
  engine().Instantiate("CARS/Jeep_03", {0, 0.7f, 0}, Quaternion::Identity());
  GameObject* wp = engine().CreateGameObject("WP00");
  wp->set_tag(Autopilot::kWaypointTag);
  wp->transform().set_position({6, 0, 40});  // beyond the wall, a little to the right
  auto* pilot = engine().AddSystem(std::make_unique<Autopilot>(engine()));

  ScopedLogCapture log;
  int frames = 0;
  // Stops at the first step that logs the back-off, with 500 steps as the limit, so that the
  // checks below see its beginning.
  for (; frames < 50 * 10 && !log.sink().Contains("backing off"); ++frames) Step();
  ASSERT_TRUE(log.sink().Contains("Autopilot: blocked before way-point 0, backing off"));
  Step();
  EXPECT_EQ(Input::GetAxis("Vertical"), -1);
  EXPECT_LT(Input::GetAxis("Horizontal"), 0) << "aimed right, so the tail swings left";
  // The division is cut down to whole steps, so two more are added to be surely past the end of
  // the back-off.
  Step(static_cast<int>(pilot->backOffSeconds / kStep) + 2);
  EXPECT_GT(Input::GetAxis("Vertical"), 0) << "drives on after the back-off";
  EXPECT_FALSE(pilot->done());
}

}  // namespace
}  // namespace rl::testing
