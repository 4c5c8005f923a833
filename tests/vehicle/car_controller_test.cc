// CarController on the physics engineer's test vehicle: input sources, wheel torques and steering,
// the holds of pause and finish, the rpm figure and the anti-roll bar, all on real physics.

#include "vehicle/car_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/log.h"
#include "levels/finish_dedect.h"
#include "levels/gui_level_manager.h"
#include "levels/mission_gui.h"
#include "levels/racecourse_mode.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "support/game_event_test_access.h"
#include "support/test_vehicle.h"
#include "vehicle/direksiyon_v1.h"

namespace rl {
namespace {

// Drives a CarController on a TestVehicle with real physics and checks what it writes to the
// wheels. A Rig builds engine, ground, vehicle, controller and disabled touch controls; a test
// sets the inputs, advances with Steps() and reads torques, steering, speed and rpm. Pause,
// continue and finish come as raised game events, which the controller hears while it is enabled.
// Tests that drive first let the vehicle settle on its springs for 25 steps. The rpm and anti-roll
// tests replace the flat ground with shapes of their own.
constexpr float kStep = 0.02f;
constexpr float kMotor = 400;
constexpr float kBrake = 1500;

// The engine's fixed step equals the frame time that Rig::Steps() passes, so one frame means one
// physics step and step counts can be turned into seconds: 50 steps are one second.
EngineSettings Settings(RuntimePlatform platform) {
  EngineSettings s;
  s.platform = platform;
  s.fixed_delta = kStep;
  return s;
}

// A test vehicle with a CarController tuned like a Jeep: four driven wheels, front ones steer.
// On a device its input comes from touch controls that the test keeps disabled, so their
// outputs stay as the test sets them.
struct Rig {
  // The default ground is 1 m thick with its centre at -0.5, so its top lies at y = 0. The root
  // starts 5 cm above its resting height, at 0.38 + 0.18 + 0.05 = 0.61 m, and drops onto its
  // springs. Without ground the vehicle falls, unless the test turns gravity off or lays its own.
  explicit Rig(RuntimePlatform platform = RuntimePlatform::kAndroid, bool ground = true)
      : engine(Settings(platform)) {
    engine.input().set_source(&input);
    if (ground) Ground({0, -0.5f, 0}, {400, 1, 400});
    car = TestVehicle::Create(engine, {0, TestVehicle::kRideHeight + 0.05f, 0});
    controller = car.root->AddComponent<CarController>();
    controller->vehicleIsActive = true;
    controller->maxMotorTorque = kMotor;
    controller->maxBrakeTorque = kBrake;
    // The entry's values are the wheel, whether it steers and whether it is driven. TestVehicle
    // lists the front pair first, so i < 2 picks the steering wheels.
    for (size_t i = 0; i < car.wheels.size(); ++i)
      controller->wheels.push_back({car.wheels[i], i < 2, true});
    controls = engine.CreateGameObject("Controls")->AddComponent<direksiyon_v1>();
    controls->set_enabled(false);
  }
  // Adds a box that does not move, given by its centre and full size; its top is at centre.y +
  // size.y / 2. It can be called several times to build a floor out of pieces.
  GameObject* Ground(Vector3 centre, Vector3 size) {
    GameObject* g = engine.CreateGameObject("Ground");
    g->transform().set_position(centre);
    g->AddComponent<BoxCollider>()->set_size(size);
    return g;
  }
  void Steps(int n) { engine.RunFrames(n, kStep); }
  // Sets pedal and gear together. Reverse only turns the direction of the gas around: gas with
  // reverse gives a yAxis of -1, and reverse without gas gives no drive.
  void Gas(bool on, bool reverse = false) {
    controls->gazStatus = on;
    controls->gearStatus = reverse;
  }
  float Speed() const { return car.ForwardSpeed(); }

  // Declared first, so it is built before the members that depend on it and destroyed after them.
  // The pointers below refer to objects that live in this engine.
  Engine engine;
  ScriptedInput input;
  TestVehicle car;
  CarController* controller = nullptr;
  direksiyon_v1* controls = nullptr;
};

struct WheelCase {
  const char* name;
  bool gas, reverse, brake;
  float difAngle;     // touch steering, degrees
  float velocity;     // m/s along the body's forward when the step reads it
  float motor;        // expected on every (driven) wheel
  float brakeTorque;  // expected on every wheel
  float steer;        // expected on the front wheels; the rear stay at 0
};

// Each case gets a new Rig and a single step, so nothing carries over from the case before. The
// automatic brake has one trigger: forward gas while the velocity is below 0. Even -0.05 m/s
// brings the full brake, exactly 0 brings none, and reverse gear while rolling forwards does not
// brake.
TEST(CarControllerWheels, InputSpeedAndRollingDirectionSetTorquesAndSteering) {
  // Steering is difAngle / 360 times a lock that falls from 35 to 20 degrees between 0 and 20 m/s
  // and stays at 20 above that. At 10 m/s the lock is 35 - 15 * 0.5 = 27.5, and the direction of
  // travel makes no difference. Half left gives -180 / 360 * 35 = -17.5. The input is not limited
  // to 1: 400 / 360 * 35 is about 38.9 degrees.
  const WheelCase cases[] = {
      {"gas from standstill: no automatic brake at exactly 0", true, false, false, 0, 0, kMotor, 0,
       0},
      {"gas while creeping backwards", true, false, false, 0, -0.05f, kMotor, kBrake, 0},
      {"gas while rolling backwards fast", true, false, false, 0, -8, kMotor, kBrake, 0},
      {"reverse gear while rolling forwards", true, true, false, 0, 5, -kMotor, 0, 0},
      {"reverse gear while rolling backwards", true, true, false, 0, -5, -kMotor, 0, 0},
      {"brake and gas together", true, false, true, 0, 3, kMotor, kBrake, 0},
      {"coasting backwards", false, false, false, 0, -3, 0, 0, 0},
      {"full right at standstill", false, false, false, 360, 0, 0, 0, 35},
      {"full right at 10 m/s", false, false, false, 360, 10, 0, 0, 27.5f},
      {"full right at 20 m/s", false, false, false, 360, 20, 0, 0, 20},
      {"full right at 30 m/s", false, false, false, 360, 30, 0, 0, 20},
      {"full right rolling back at 10 m/s", false, false, false, 360, -10, 0, 0, 27.5f},
      {"half left at standstill", false, false, false, -180, 0, 0, 0, -17.5f},
      {"tilt reading of 1 at standstill", false, false, false, 400, 0, 0, 0, 35 * 400 / 360.0f},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(RuntimePlatform::kAndroid, /*ground=*/false);
    rig.Gas(c.gas, c.reverse);
    rig.controls->frenStatus = c.brake;
    rig.controls->difAngle = c.difAngle;
    // With neither ground nor gravity nothing disturbs the body before the controller reads it, so
    // the velocity it sees is exactly the one set here.
    rig.car.body->set_useGravity(false);
    rig.car.body->set_velocity({0, 0, c.velocity});
    rig.Steps(1);
    EXPECT_FLOAT_EQ(rig.controller->velocity, c.velocity);
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const WheelCollider* w = rig.car.wheels[i];
      EXPECT_FLOAT_EQ(w->motorTorque(), c.motor);
      EXPECT_FLOAT_EQ(w->brakeTorque(), c.brakeTorque);
      EXPECT_NEAR(w->steerAngle(), i < 2 ? c.steer : 0.0f, 1e-4f);
    }
  }
}

TEST(CarControllerInput, DesktopReadsTheKeyboardAndIgnoresTheTouchControls) {
  Rig rig(RuntimePlatform::kDesktop);
  rig.controls->gazStatus = true;  // would mean full throttle on a device
  rig.controls->difAngle = -360;
  rig.input.KeyDown(KeyCode::kUpArrow);
  rig.input.KeyDown(KeyCode::kRightArrow);
  rig.input.KeyDown(KeyCode::kSpace);
  // 30 steps are 0.6 s, enough for 3 * 0.6 = 1.8, so both axes have reached their limit of 1.
  rig.Steps(30);  // the keyboard axes ramp at 3 a second
  EXPECT_FLOAT_EQ(rig.controller->xAxis, 1);
  EXPECT_FLOAT_EQ(rig.controller->yAxis, 1);
  // The expected lock is worked out from the velocity the controller stored in its last step, not
  // from the body, which the physics step has moved on since then.
  EXPECT_FLOAT_EQ(rig.car.wheels[0]->steerAngle(),
                  mathf::Lerp(35, 20, std::fabs(rig.controller->velocity) / 20));
  for (WheelCollider* w : rig.car.wheels) {
    EXPECT_FLOAT_EQ(w->brakeTorque(), kBrake);
    EXPECT_FLOAT_EQ(w->motorTorque(), kMotor);
  }
  rig.input.KeyUp(KeyCode::kSpace);
  // The brake is a plain key without a ramp, so one step is enough to let go of it.
  rig.Steps(1);
  EXPECT_FLOAT_EQ(rig.car.wheels[2]->brakeTorque(), 0);
}

TEST(CarControllerInput, APadStickSteersInProportionAtOnceWhileTheKeysEaseInAndBack) {
  Rig rig(RuntimePlatform::kDesktop);
  // The vehicle stands still, so the lock is the full 35 degrees and a stick at 0.4 must give 14
  // degrees after a single step. Ending at 0 leaves the stick centred for the keys.
  for (const float stick : {0.4f, -0.7f, 0.0f}) {
    rig.input.SetAxis("Horizontal", stick);
    rig.Steps(1);
    EXPECT_FLOAT_EQ(rig.controller->xAxis, stick);
    EXPECT_FLOAT_EQ(rig.car.wheels[0]->steerAngle(), 35 * stick);
  }
  // Standing still a key comes in at kKeySteerRate and goes back twice as fast.
  rig.input.SetAxis("Horizontal", 0);
  rig.input.KeyDown(KeyCode::kRightArrow);
  rig.Steps(5);
  EXPECT_NEAR(rig.controller->xAxis, 5 * kStep * CarController::kKeySteerRate, 1e-4f);
  rig.input.KeyUp(KeyCode::kRightArrow);
  rig.Steps(2);
  // Five steps in and two steps back at kKeyCentreFactor times the rate: with a factor of 2, that
  // leaves 5 - 4 = 1 step's worth of steering.
  EXPECT_NEAR(rig.controller->xAxis,
              (5 - 2 * CarController::kKeyCentreFactor) * kStep * CarController::kKeySteerRate,
              1e-4f);
  // More steps than the rest needs, so this also checks that the return stops at exactly 0 and
  // does not swing to the other side.
  rig.Steps(5);
  EXPECT_EQ(rig.controller->xAxis, 0);
  // The stick again: no easing left over from the keys.
  rig.input.SetAxis("Horizontal", -0.5f);
  rig.Steps(1);
  EXPECT_FLOAT_EQ(rig.controller->xAxis, -0.5f);
}

TEST(CarControllerInput, ADeviceIgnoresTheKeyboardAndReadsNeutralOnceTheControlsAreGone) {
  Rig rig;
  rig.input.KeyDown(KeyCode::kUpArrow);
  rig.input.KeyDown(KeyCode::kSpace);
  // Long enough for a keyboard axis to reach its limit, so a zero here means that the keys are not
  // read, and not that they are still ramping up.
  rig.Steps(30);
  EXPECT_EQ(rig.controller->yAxis, 0);
  EXPECT_EQ(rig.car.wheels[0]->brakeTorque(), 0);

  rig.Gas(true, /*reverse=*/true);
  rig.controls->frenStatus = true;
  rig.controls->difAngle = 90;
  rig.Steps(1);
  EXPECT_EQ(rig.controller->yAxis, -1);
  EXPECT_FLOAT_EQ(rig.controller->xAxis, 0.25f);
  EXPECT_EQ(CarController::GetBrake(), true);

  // The controls of an earlier scene are destroyed: no input rather than a dangling read.
  rig.engine.Destroy(rig.controls->gameObject());
  // The step lets the destruction take effect and makes the controller read its input once more.
  // The instance handle is then null, and the controller has to turn that into zero axes and no
  // brake.
  rig.Steps(1);
  EXPECT_EQ(direksiyon_v1::instance.get(), nullptr);
  EXPECT_EQ(rig.controller->xAxis, 0);
  EXPECT_EQ(rig.controller->yAxis, 0);
  EXPECT_EQ(rig.car.wheels[0]->brakeTorque(), 0);
  EXPECT_EQ(rig.car.wheels[0]->motorTorque(), 0);
}

// Both level types publish their own pause and continue events, and the controller must obey
// either pair. The lambdas capture nothing, so they fit into plain function pointers.
TEST(CarControllerHold, PauseHoldsTheWheelsAsTheyWereAndContinueDrivesThemAgain) {
  struct Publisher {
    const char* name;
    void (*pause)();
    void (*resume)();
  };
  const Publisher publishers[] = {
      {"challenge level", [] { GameEventTestAccess::Raise(GUILevelManager::_OnPause); },
       [] { GameEventTestAccess::Raise(GUILevelManager::_OnContunie); }},
      {"racecourse", [] { GameEventTestAccess::Raise(RacecourseMode::_OnPause); },
       [] { GameEventTestAccess::Raise(RacecourseMode::_OnContunie); }},
  };
  for (const Publisher& p : publishers) {
    SCOPED_TRACE(p.name);
    Rig rig;
    rig.Steps(25);
    rig.Gas(true);
    rig.controls->difAngle = 360;
    rig.Steps(50);
    ASSERT_GT(rig.Speed(), 1.0f);
    ASSERT_GT(rig.controller->carRpm, 0);
    // Taken at more than 1 m/s, where the lock is already below 35 degrees. If the steering were
    // worked out again during the pause, it would return to 35 as the vehicle stops, and the
    // comparison after the pause would fail.
    const float steer = rig.car.wheels[0]->steerAngle();

    p.pause();
    EXPECT_TRUE(rig.controller->onpause);
    // Checked before any step runs: the event handler itself has to clear the figure, not the next
    // update.
    EXPECT_EQ(rig.controller->carRpm, 0);
    rig.Steps(100);
    EXPECT_EQ(rig.controller->carRpm, 0);
    EXPECT_LT(std::fabs(rig.Speed()), 0.05f);
    for (size_t i = 0; i < 4; ++i) {
      // The hold is a brake of 100 * 1500 = 150000 on each wheel, which beats the motor torque
      // that is left in place.
      EXPECT_FLOAT_EQ(rig.car.wheels[i]->brakeTorque(), 100 * kBrake);
      EXPECT_FLOAT_EQ(rig.car.wheels[i]->motorTorque(), kMotor);
    }
    EXPECT_FLOAT_EQ(rig.car.wheels[0]->steerAngle(), steer);

    p.resume();
    rig.controls->difAngle = 0;
    rig.Steps(1);
    EXPECT_FALSE(rig.controller->onpause);
    EXPECT_EQ(rig.car.wheels[0]->steerAngle(), 0);
    // Only the hold has to be gone. A vehicle that rolls back a little under gas may still get the
    // ordinary automatic brake, so 0 is not demanded.
    EXPECT_LT(rig.car.wheels[0]->brakeTorque(), 100 * kBrake);
    rig.Steps(100);
    EXPECT_GT(rig.Speed(), 1.0f);
  }
}

TEST(CarControllerHold, FinishOrTheEndOfMissionsStopsTheVehicleForGood) {
  struct Ending {
    const char* name;
    void (*raise)();
    // How often "Car Finish" must appear in the log: once for the finish line, and not at all when
    // the missions end.
    int finish_log_lines;
  };
  const Ending endings[] = {
      {"finish line", [] { GameEventTestAccess::Raise(FinishDedect::_OnFinishLine); }, 1},
      {"all missions done", [] { GameEventTestAccess::Raise(MissionGUI::_OnEndMissions); }, 0},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    ScopedLogCapture log;
    Rig rig;
    rig.Steps(25);
    // The loop below drives up to 10 m/s, so the hold has to stop a moving vehicle and not just
    // keep a parked one.
    rig.Gas(true);
    while (rig.Speed() < 10) rig.Steps(1);
    e.raise();
    EXPECT_TRUE(rig.controller->onfinish);
    EXPECT_EQ(rig.controller->carRpm, 0);
    EXPECT_EQ(log.sink().Count("Car Finish"), e.finish_log_lines);
    // A pause and a continue afterwards do not release it.
    GameEventTestAccess::Raise(GUILevelManager::_OnPause);
    // Continue lifts a pause but must leave the finish alone; otherwise closing a pause menu after
    // the finish would let the vehicle drive off.
    GameEventTestAccess::Raise(GUILevelManager::_OnContunie);
    rig.Steps(250);
    EXPECT_LT(std::fabs(rig.Speed()), 0.05f);
    EXPECT_EQ(rig.controller->carRpm, 0);
    for (WheelCollider* w : rig.car.wheels) EXPECT_FLOAT_EQ(w->brakeTorque(), 100 * kBrake);
  }
}

// Disabling has to end the subscriptions, and enabling has to renew them. Neither flag may be set
// by an event raised in between, and no step runs, so the result comes from the handlers alone.
TEST(CarControllerHold, DisabledControllerNoLongerHearsTheEvents) {
  Rig rig;
  rig.controller->set_enabled(false);
  GameEventTestAccess::Raise(GUILevelManager::_OnPause);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  EXPECT_FALSE(rig.controller->onpause);
  EXPECT_FALSE(rig.controller->onfinish);
  rig.controller->set_enabled(true);
  GameEventTestAccess::Raise(RacecourseMode::_OnPause);
  EXPECT_TRUE(rig.controller->onpause);
}

// Garage mode wins over an active vehicle with full gas and full steering. It parks with the
// ordinary brake torque, not with the hundredfold hold used for pause and finish.
TEST(CarControllerModes, AGarageDisplayModelStaysParkedWhateverTheInput) {
  Rig rig;
  rig.controller->garageMode = true;
  rig.Gas(true);
  rig.controls->difAngle = 360;
  rig.Steps(100);
  EXPECT_EQ(rig.controller->xAxis, 0);
  EXPECT_EQ(rig.controller->yAxis, 0);
  EXPECT_LT(std::fabs(rig.Speed()), 0.01f);
  for (WheelCollider* w : rig.car.wheels) {
    EXPECT_FLOAT_EQ(w->brakeTorque(), kBrake);
    EXPECT_EQ(w->motorTorque(), 0);
    EXPECT_EQ(w->steerAngle(), 0);
  }
}

TEST(CarControllerModes, AnInactiveVehicleLeavesTheWheelsAsTheyAre) {
  Rig rig;
  rig.controller->Active(false);
  rig.Gas(true);
  // Odd values that the controller would not produce itself, so a single write by it during the
  // ten steps would show.
  rig.car.Drive(123, 45, 6);
  rig.Steps(10);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rig.car.wheels[i]->motorTorque(), 123);
    EXPECT_EQ(rig.car.wheels[i]->brakeTorque(), 45);
  }
  EXPECT_EQ(rig.car.wheels[0]->steerAngle(), 6);
  EXPECT_EQ(rig.controller->carRpm, 0);
}

// The wheel references of the copy must point to the copy's own children. If they kept the
// original's wheels, the copy would stand still and steer the first vehicle. Matching names show
// that the order of the wheels is kept as well.
TEST(CarControllerContent, ACopiedVehicleDrivesItsOwnWheels) {
  Rig rig;
  GameObject* copy = rig.engine.Instantiate(rig.car.root);
  ASSERT_NE(copy, nullptr);
  const auto* controller = copy->GetComponent<CarController>();
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->wheels.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const WheelCollider* wc = controller->wheels[i].wc.get();
    ASSERT_NE(wc, nullptr);
    EXPECT_NE(wc, rig.car.wheels[i]);
    EXPECT_EQ(wc->gameObject()->transform().parent(), &copy->transform());
    EXPECT_EQ(wc->gameObject()->name(), rig.car.wheels[i]->gameObject()->name());
    EXPECT_EQ(controller->wheels[i].steer, i < 2);
    EXPECT_TRUE(controller->wheels[i].power);
  }
  EXPECT_EQ(controller->maxMotorTorque, kMotor);
}

TEST(CarControllerContent, AWheelEntryWithAnUnknownFieldIsRefused) {
  // This resolver finds no object for any name, which is enough here because the entries give "wc"
  // as null.
  LoadContext ctx([](std::string_view) { return nullptr; });
  _Wheel wheel;
  std::string error;
  EXPECT_FALSE(
      FieldCodec<_Wheel>::Read(Json{{"wc", nullptr}, {"drive", true}}, wheel, ctx, &error));
  EXPECT_NE(error.find("drive"), std::string::npos);
  // A number is not taken for a flag. The checks at the end also show that the refused 1 was not
  // stored as true.
  EXPECT_FALSE(FieldCodec<_Wheel>::Read(Json{{"steer", 1}}, wheel, ctx, &error));
  EXPECT_TRUE(FieldCodec<_Wheel>::Read(Json{{"wc", nullptr}, {"power", true}}, wheel, ctx, &error));
  EXPECT_TRUE(wheel.power);
  EXPECT_FALSE(wheel.steer);
}

// Records, after the controller's step and before the physics step, what that step saw.
class RpmProbe : public Behaviour {
 public:
  RL_COMPONENT(RpmProbe)
  static void Reflect(TypeBuilder<RpmProbe>&) {}
  // One step as the controller left it, next to the averages the test works out from the wheels on
  // its own.
  struct Sample {
    int grounded = 0;
    float grounded_mean = 0;  // rpm of the grounded wheels
    float all_mean = 0;       // rpm of all four
    float speed = 0;          // |body velocity|
    float wheelRpm = 0, carRpm = 0, previous_carRpm = 0;
  };
  CarController* controller = nullptr;
  std::vector<WheelCollider*> wheels;
  std::vector<Sample> samples;
  float last_carRpm = 0;

  // Reads the wheels in the same step as the controller, before physics changes their rpm, so the
  // two averages can be compared directly. It therefore depends on running after the controller.
  void FixedUpdate() override {
    Sample s;
    float grounded_sum = 0, all_sum = 0;
    for (WheelCollider* w : wheels) {
      all_sum += w->rpm();
      if (w->isGrounded()) {
        grounded_sum += w->rpm();
        ++s.grounded;
      }
    }
    // With no wheel on the ground there is nothing to average, and the check avoids a division by
    // zero.
    s.grounded_mean = s.grounded ? grounded_sum / static_cast<float>(s.grounded) : 0;
    s.all_mean = all_sum / static_cast<float>(wheels.size());
    s.speed = controller->rb->velocity().magnitude();
    s.wheelRpm = controller->wheelRpm;
    s.carRpm = controller->carRpm;
    // Stored before last_carRpm is overwritten, so each sample carries the figure of the step
    // before it. The decay in the air is measured from that figure.
    s.previous_carRpm = last_carRpm;
    last_carRpm = s.carRpm;
    samples.push_back(s);
  }
};

TEST(CarControllerRpm, WheelRpmAveragesTheGroundedWheelsAndDecaysInTheAir) {
  // A platform ending 12 m ahead, high above nothing: the vehicle drives off its edge.
  Rig rig(RuntimePlatform::kAndroid, /*ground=*/false);
  // The platform reaches from z = -188 to z = 12, with its top at y = 0.
  rig.Ground({0, -0.5f, -88}, {20, 1, 200});
  auto* probe = rig.car.root->AddComponent<RpmProbe>();
  probe->controller = rig.controller;
  probe->wheels.assign(rig.car.wheels.begin(), rig.car.wheels.end());
  rig.Steps(25);
  rig.Gas(true);
  rig.Steps(200);

  bool all_grounded = false, some_grounded = false, airborne = false;
  // The first sample is left out because it has no step before it to compare with.
  for (size_t i = 1; i < probe->samples.size(); ++i) {
    const RpmProbe::Sample& s = probe->samples[i];
    SCOPED_TRACE(i);
    if (s.grounded == 4) all_grounded = true;
    if (s.grounded > 0 && s.grounded < 4) some_grounded = true;
    if (s.grounded > 0) {
      EXPECT_NEAR(s.wheelRpm, s.grounded_mean, 1e-3f * std::fabs(s.grounded_mean) + 1e-3f);
    } else {
      airborne = true;
      // In the air the figure is carried on from the last carRpm, not from the last wheelRpm, and
      // loses 1.5 * 0.02 = 3 % a step: 1000 becomes 970.
      EXPECT_NEAR(s.wheelRpm, s.previous_carRpm * (1 - 1.5f * kStep), 1e-3f * s.previous_carRpm);
    }
    // The shown rpm mixes wheel speed and body speed: 200 rpm at 5 m/s gives 0.25 * 200 + 100 * 5
    // = 550.
    EXPECT_NEAR(s.carRpm, 0.25f * s.wheelRpm + 100 * s.speed, 1e-3f * s.carRpm + 1e-3f);
  }
  // These flags make sure the drive passed through each phase; without them a vehicle that never
  // left the platform would pass unnoticed.
  EXPECT_TRUE(all_grounded);
  EXPECT_TRUE(some_grounded);
  ASSERT_TRUE(airborne);
  // In the air the figure has left the free-spinning wheels behind.
  const RpmProbe::Sample& last = probe->samples.back();
  EXPECT_EQ(last.grounded, 0);
  EXPECT_GT(std::fabs(last.wheelRpm - last.all_mean), 50);
}

// The bar on the front axle only, so the comparison sees one pair.
struct AntiRollCase {
  const char* name;
  bool left_over_pit;   // the ground leaves the front-left wheel hanging
  float left_plank;     // m, a board under the front-left (or rear-left) wheel
  bool odd_wheel_only;  // the bar list holds only the rear-left wheel
  bool bar_acts;
};

// Runs each case twice, with and without the bar, and compares where the vehicle comes to rest.
// Wheels are paired in list order, so the first two entries share a bar and a single entry has no
// partner.
TEST(CarControllerAntiRoll, TheBarEvensOutTravelAndLeavesPairsWithASpringAtAStopAlone) {
  const AntiRollCase cases[] = {
      {"both springs working, board under the left wheel", false, 0.12f, false, true},
      {"left wheel hanging over a pit (spring fully extended)", true, 0, false, false},
      {"a last wheel without a partner", false, 0.12f, true, false},
  };
  for (const AntiRollCase& c : cases) {
    SCOPED_TRACE(c.name);
    struct Outcome {
      Vector3 position;
      Quaternion rotation;
      float travel_difference;
      bool left_grounded, left_extended;
    };
    // Both runs build the same world and take the same steps, so the bar's force is the only
    // difference between them.
    auto run = [&c](float bar) {
      Rig rig(RuntimePlatform::kAndroid, /*ground=*/false);
      if (c.left_over_pit) {
        // Ground everywhere but a 1.6 m square pit under the front-left wheel (x -1.6..0,
        // z 0.55..2.15).
        rig.Ground({10, -0.5f, 0}, {20, 1, 40});
        // Four slabs leave the hole open: this one ends at x = -10.8 + 9.2 = -1.6, the right one
        // begins at x = 0, and the two below fill the strip between them up to z = 0.55 and from z
        // = 2.15. The front-left wheel at (-0.8, 1.35) hangs in the middle and, with a radius of
        // 0.38 m, touches no edge.
        rig.Ground({-10.8f, -0.5f, 0}, {18.4f, 1, 40});
        rig.Ground({-0.8f, -0.5f, -9.725f}, {1.6f, 1, 20.55f});
        rig.Ground({-0.8f, -0.5f, 11.075f}, {1.6f, 1, 17.85f});
      } else {
        rig.Ground({0, -0.5f, 0}, {40, 1, 40});
      }
      if (c.left_plank > 0) {
        const Vector3 at = c.odd_wheel_only ? Vector3{-0.8f, 0, -1.35f} : Vector3{-0.8f, 0, 1.35f};
        // Centred at half its height, the board lies on the ground and lifts the wheel by its full
        // thickness, here 0.12 m.
        rig.Ground({at.x, c.left_plank / 2, at.z}, {0.6f, c.left_plank, 0.8f});
      }
      WheelCollider* left = c.odd_wheel_only ? rig.car.wheels[2] : rig.car.wheels[0];
      rig.controller->antiRollBarForce = bar;
      // The Rig has listed four wheels; they are replaced so that the rear pair cannot add a bar
      // of its own to the comparison.
      rig.controller->wheels.clear();
      if (c.odd_wheel_only) {
        rig.controller->wheels.push_back({left, false, true});
      } else {
        rig.controller->wheels.push_back({rig.car.wheels[0], true, true});
        rig.controller->wheels.push_back({rig.car.wheels[1], true, true});
      }
      rig.Steps(100);
      const WheelCollider* right = rig.car.wheels[1];
      return Outcome{rig.car.root->transform().position(), rig.car.root->transform().rotation(),
                     std::fabs(left->springTravel() - right->springTravel()), left->isGrounded(),
                     left->springOverExtended()};
    };
    const Outcome plain = run(0);
    const Outcome barred = run(60000);
    // Confirms that the pit does its job: the wheel must hang free with its spring at the stop, or
    // the case would test something else.
    if (c.left_over_pit) {
      EXPECT_FALSE(barred.left_grounded);
      EXPECT_TRUE(barred.left_extended);
    }
    if (c.bar_acts) {
      // The bar has to remove more than 30 % of the difference in travel, so a tiny change does
      // not count as working.
      EXPECT_LT(barred.travel_difference, 0.7f * plain.travel_difference);
    } else {
      // Not a single force: the two runs are bit for bit the same.
      EXPECT_EQ(barred.position, plain.position);
      // Compared with the rotation's product with itself and not with 1, because rounding can
      // leave a unit quaternion slightly off 1.
      EXPECT_EQ(Quaternion::Dot(barred.rotation, plain.rotation),
                Quaternion::Dot(plain.rotation, plain.rotation));
    }
  }
}

}  // namespace
}  // namespace rl
