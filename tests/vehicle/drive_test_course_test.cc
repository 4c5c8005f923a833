// The test course end to end: the scene spawns Jeep_03, the autopilot drives it through the
// start line, over the bumps and the ramp, round the bend and through the finish, where it
// brakes to a stop; once through the engine alone, once through the ridgeline command line.

#include <algorithm>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/command_line.h"
#include "app/game_app.h"
#include "cameras/auto_cam.h"
#include "core/log.h"
#include "levels/scene_loader.h"
#include "platform/engine/scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/ui_label.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_damage.h"
#include "vehicle/drive_fixture.h"
#include "vehicle/level_car_loader.h"
#include "vehicle/vehicle_recovery.h"

namespace rl::testing {
namespace {

// Three tests take the "DriveTest" scene from loading to a standstill, with an Autopilot doing the
// driving. The first two add the pilot to the fixture's engine, run frames until done() and read
// the results from the live objects, while the third passes parsed options to GameApp and judges
// the run by its return value and its log. SetUp names the vehicle before a test loads the scene,
// and the tests then look it up under that name.
class DriveTestCourse : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    SceneLoader::active_car = "Jeep_03";
  }
};

TEST_F(DriveTestCourse, TheAutopilotDrivesJeep03ThroughBothLinesAndStops) {
  ScopedLogCapture log;
  auto* pilot = engine().AddSystem(std::make_unique<Autopilot>(engine()));
  // The loop below polls done() and decides when to end, so the pilot must not end the run itself.
  pilot->quitWhenDone = false;
  ASSERT_TRUE(engine().scenes().LoadNow("DriveTest"));
  Step();
  GameObject* car = engine().Find("Jeep_03");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(engine().Find("CamKit")->GetComponent<AutoCam>()->target.get(), car);
  // The bonus held by the loader has to be the one on the spawned vehicle's own CarDamage, which
  // shows that the loader picked up this car.
  EXPECT_EQ(engine().Find("LevelFlow")->GetComponent<LevelCarLoader>()->currentCarLevelBonus,
            car->GetComponent<CarDamage>()->LevelBonus);
  float top = 0;
  int frames = 0;
  // The cap is 60 × 90 = 5400 frames, 90 s of simulated time, so a pilot that never gets done
  // fails the checks below instead of hanging the test.
  for (; frames < 60 * 90 && !pilot->done(); ++frames) {
    engine().Frame(1.0f / 60);
    top = std::max(top, car->transform().position().y);
    // up().y is the cosine of the body's lean from vertical, so 0.5 allows up to 60 degrees. It is
    // checked in each frame, because a car that rolled and came back upright would look fine at
    // the end.
    ASSERT_GT(car->transform().up().y, 0.5f) << "rolled over at frame " << frames;
  }
  EXPECT_TRUE(pilot->done());
  EXPECT_TRUE(pilot->finished());
  // The last valid index is waypoint_count() - 1: the pilot has worked its way to the final
  // waypoint without stepping past it.
  EXPECT_EQ(pilot->next_waypoint(), pilot->waypoint_count() - 1);
  EXPECT_GT(top, 3.3f) << "never went over the ramp";
  EXPECT_TRUE(car->GetComponent<CarController>()->onfinish);
  EXPECT_EQ(engine().Find("LevelFlow")->GetComponent<VehicleRecovery>()->recoveries, 0)
      << "a clean drive needed a recovery";
  EXPECT_LT(car->GetComponent<Rigidbody>()->velocity().magnitude(), 0.2f);
  const std::vector<std::string> lines = log.sink().Lines();
  // Gives the index of the first line equal to text, or lines.size() when there is none. A missing
  // OnFinish would therefore still sort after OnStart; the counts below are what prove that both
  // were logged, and once only.
  const auto at = [&](const char* text) {
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  EXPECT_LT(at("OnStart"), at("OnFinish"));
  EXPECT_EQ(log.sink().Count("OnStart"), 1);
  EXPECT_EQ(log.sink().Count("OnFinish"), 1);
  EXPECT_EQ(log.sink().Count("Car Finish"), 1);
  EXPECT_LT(at("OnFinish"), at("Autopilot: vehicle at rest"));
}

// Replays are recorded in a window and checked headless by the state hash. A run that draws
// nothing leaves the camera rigs, the rig visuals and the wheel models where they are; the
// drive, the HUD and the hash come out the same.
TEST_F(DriveTestCourse, ADrawnAndAnUndrawnDriveEndInTheSameState) {
  // Holds plain values instead of pointers to scene objects, so that the first drive can still be
  // compared after StartOver has begun the second.
  struct Run {
    std::uint64_t hash = 0;
    int frames = 0;
    Vector3 car, chase, wheel_model, wheel, wheel_model_local;
    Quaternion wheel_turn, wheel_model_turn, wheel_model_local_turn;
    std::vector<std::string> hud;
    int finishes = 0;
  };
  const auto drive = [&](bool drawn) {
    StartOver(drawn);
    // Set again after StartOver and before the load, so that both drives ask for the same vehicle.
    SceneLoader::active_car = "Jeep_03";
    ScopedLogCapture log;
    auto* pilot = engine().AddSystem(std::make_unique<Autopilot>(engine()));
    pilot->quitWhenDone = false;
    EXPECT_TRUE(engine().scenes().LoadNow("DriveTest"));
    Run run;
    for (; run.frames < 60 * 90 && !pilot->done(); ++run.frames) engine().Frame(1.0f / 60);
    EXPECT_TRUE(pilot->finished());
    run.hash = engine().StateHash();
    GameObject* car = engine().Find("Jeep_03");
    EXPECT_NE(car, nullptr);
    // ASSERT_NE can't be used here: on failure it returns without a value, and this lambda returns
    // a Run. The null case is reported by the EXPECT above and left by hand.
    if (!car) return run;
    run.car = car->transform().position();
    run.chase = engine().Find("Chase")->transform().position();
    const WheelCollider* fl =
        car->transform().Find("Wheels/FL")->gameObject()->GetComponent<WheelCollider>();
    // The pose according to the physics. The model's own transform is read separately below,
    // because only a drawn run is expected to bring the two together.
    fl->GetWorldPose(&run.wheel, &run.wheel_turn);
    run.wheel_model = fl->visual->transform().position();
    run.wheel_model_local = fl->visual->transform().localPosition();
    run.wheel_model_turn = fl->visual->transform().rotation();
    run.wheel_model_local_turn = fl->visual->transform().localRotation();
    // Texts are collected in the order the engine visits the labels, so the comparison at the end
    // covers their order as well as their content.
    engine().ForEachObjectOfType<UILabel>([&](UILabel* l) { run.hud.push_back(l->text); });
    run.finishes = log.sink().Count("Car Finish");
    return run;
  };
  const Run drawn = drive(true);
  const Run undrawn = drive(false);
  EXPECT_EQ(drawn.wheel_model, drawn.wheel);
  EXPECT_LT(Quaternion::Angle(drawn.wheel_model_turn, drawn.wheel_turn), 0.01f);
  // More than one degree away from the unturned local rotation; without this, a model that never
  // spun could go unnoticed.
  EXPECT_GT(Quaternion::Angle(drawn.wheel_model_local_turn, Quaternion::Identity()), 1)
      << "the drawn wheel spun";
  EXPECT_LT((drawn.chase - drawn.car).magnitude(), 15) << "the chase rig followed";
  // Undrawn, the model is where the template put it, unspun.
  EXPECT_EQ(undrawn.wheel_model_local, (Vector3{-0.85f, -0.2f, 1.35f}));
  EXPECT_EQ(Quaternion::Angle(undrawn.wheel_model_local_turn, Quaternion::Identity()), 0);
  EXPECT_GT((undrawn.chase - undrawn.car).magnitude(), 50) << "the rig stayed at the start";
  // Frame count, position and hash are compared exactly, with no tolerance: drawing must not alter
  // the simulation in the slightest.
  EXPECT_EQ(undrawn.frames, drawn.frames);
  EXPECT_EQ(undrawn.car, drawn.car);
  EXPECT_EQ(undrawn.finishes, 1);
  EXPECT_EQ(undrawn.finishes, drawn.finishes);
  EXPECT_FALSE(drawn.hud.empty());
  EXPECT_EQ(undrawn.hud, drawn.hud);
  EXPECT_EQ(undrawn.hash, drawn.hash);
}

TEST_F(DriveTestCourse, TheCommandLineRunStopsByItselfOnceTheVehicleRests) {
  CommandLine options;
  std::string error;
  ASSERT_TRUE(ParseCommandLine(
      {"--headless", "--scene", "DriveTest", "--autopilot", "--seconds", "120", "--data-dir",
       settings().data_dir.string(), "--content-dir", settings().content_dir.string()},
      &options, &error))
      << error;
  EXPECT_TRUE(options.autopilot);
  ScopedLogCapture log;
  // Run() has to return by itself with 0. The pilot's quitWhenDone is left alone here, unlike in
  // the tests above.
  EXPECT_EQ(GameApp(options).Run(), 0);
  for (const char* line : {"OnStart", "OnFinish", "Car Finish", "Autopilot: vehicle at rest"})
    EXPECT_EQ(log.sink().Count(line), 1) << line;
  EXPECT_FALSE(log.sink().Contains("giving up"));
  // Well before the 120 s limit.
  const std::vector<std::string> lines = log.sink().Lines();
  const auto stopped = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    return l.rfind("Stopped after ", 0) == 0;
  });
  // Guards the dereference below, which would be invalid on end().
  ASSERT_NE(stopped, lines.end());
  // The prefix "Stopped after " is 14 characters long, so substr(14) starts at the number; stol
  // reads its digits and ignores the text behind them.
  EXPECT_LT(std::stol(stopped->substr(14)), 60L * 60);
}

}  // namespace
}  // namespace rl::testing
