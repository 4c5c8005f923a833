#pragma once
// Drives a vehicle's wheels from the player's input, once per physics step. Sits on the vehicle
// root next to its Rigidbody; the wheels are WheelColliders below it.
//
// Input: on the desktop (Application::isEditor) the keyboard axes "Horizontal" / "Vertical" and
// the space bar; on a device the touch controls direksiyon_v1::instance (steering wheel, tilt or
// buttons). Without live touch controls a device reads neutral input.
// Steering keys are all or nothing, so the controller eases them: xAxis moves toward the held
// direction at kKeySteerRate / (1 + speed / kKeySteerHalfSpeed) a second and back toward the
// centre kKeyCentreFactor times as fast. A quick tap at speed turns a few degrees instead of
// swerving, while at walking pace the keys still reach full lock at once. A pad's stick steers
// proportionally and unsmoothed whenever it is pushed further than the keys; the touch controls
// shape their own steering and are read as they are.
//
// Each FixedUpdate, in order:
//   paused or finished  every wheel's brake = 100 x maxBrakeTorque; motor and steer keep their
//                       last values; nothing else runs (carRpm stays where the handler left it)
//   not vehicleIsActive only the anti-roll bar
//   otherwise           read input (not in garageMode); velocity = body velocity along the
//                       root's forward; per wheel: brake = maxBrakeTorque while the brake is
//                       held or while rolling backwards (velocity < 0) with throttle > 0.1;
//                       driven wheels get maxMotorTorque x yAxis; steered wheels
//                       lerp(maxSteeringAngle, minSteeringAngle, |velocity| / 20 m/s) x xAxis.
//                       In garageMode every wheel only gets maxBrakeTorque.
//                       Then wheelRpm (mean rpm of the grounded wheels, or carRpm decaying by
//                       1.5 x step when none is), carRpm = wheelRpm / 4 + 100 x speed (m/s), and
//                       the anti-roll bar.
// Anti-roll bar, for each left/right pair (entries 0+1, 2+3, ...): skipped if any of its two
// springs is at a stop (fully extended, which includes a wheel in the air, or bottomed out);
// else force = (left travel - right travel) x antiRollBarForce, pushing each grounded wheel's
// body along -up (left) / +up (right) at the wheel. A last unpaired wheel gets none.
//
// Pause (GUILevelManager / RacecourseMode _OnPause) holds the vehicle until either
// _OnContunie; the finish line (FinishDedect._OnFinishLine, logs "Car Finish") and the end of
// all missions (MissionGUI._OnEndMissions) hold it for good. Handlers are registered while
// enabled. Main thread only; the step allocates nothing.

#include <vector>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/reflection.h"

namespace rl {

class Rigidbody;
class WheelCollider;

// One wheel of the vehicle, as the template lists it.
struct _Wheel {
  Handle<WheelCollider> wc;
  bool steer = false;  // turns with the steering
  bool power = false;  // driven by the motor
};

// {"wc": "Path/To/Wheel", "steer": true, "power": true}; steer and power default to false.
template <>
struct FieldCodec<_Wheel> {
  static std::string TypeName() { return "wheel"; }
  static bool Read(const Json& j, _Wheel& v, LoadContext& ctx, std::string* e);
  static Json Write(const _Wheel& v, SaveContext& ctx);
};

class CarController : public Behaviour {
 public:
  RL_COMPONENT(CarController)

  static constexpr float kHoldBrakeFactor = 100;  // brake multiple while paused or finished
  static constexpr float kMinSteerSpeed = 20;     // m/s from which minSteeringAngle applies
  static constexpr float kAirRpmDecay = 1.5f;     // fraction of carRpm lost per second airborne
  static constexpr float kKeySteerRate = 3;       // xAxis per second toward a key at standstill
  static constexpr float kKeySteerHalfSpeed = 5;  // m/s at which that rate has halved
  static constexpr float kKeyCentreFactor = 2;    // returning to centre is this much faster

  bool garageMode = false;       // display model: parked on the brake, no input read
  bool vehicleIsActive = false;  // false: only the anti-roll bar runs
  std::vector<_Wheel> wheels;    // left/right pairs, front axle first
  float xAxis = 0;               // steering of this step, -1 left .. +1 right (may exceed)
  float yAxis = 0;               // throttle of this step, -1 reverse .. +1 forward
  float velocity = 0;            // m/s along the root's forward, + forward
  float maxSteeringAngle = 35;   // degrees, lock at standstill
  float minSteeringAngle = 20;   // degrees, lock from kMinSteerSpeed up
  float maxMotorTorque = 0;      // N·m per driven wheel at full throttle
  float maxBrakeTorque = 0;      // N·m per wheel at full brake
  float antiRollBarForce = 0;    // N per metre of spring-travel difference
  static constexpr float kHardLandingSeconds = 0.4f;  // airborne this long: a hard landing
  float carRpm = 0;       // engine-speed figure for the sound, not a physical engine
  float wheelRpm = 0;     // mean rpm of the grounded wheels
  bool onfinish = false;  // finished: braked for good
  bool onpause = false;   // paused: braked until continue
  Handle<Rigidbody> rb;   // the root's body, found at Start

  // Steering (difAngle / 360 on a device), throttle (-1, 0, +1 on a device) and brake.
  static float GetLR();
  static float GetSpeed();
  static bool GetBrake();

  void Active(bool state) { vehicleIsActive = state; }
  void OnMotorValueChanged(float v) { maxMotorTorque = v; }
  void OnBrakeValueChanged(float a) { maxBrakeTorque = a; }
  void ApplyAntirollBar();

  void GUILevelManager__OnPause() { Pause(); }
  void RacecourseMode__OnPause() { Pause(); }
  void GUILevelManager__OnContunie() { onpause = false; }
  void RacecourseMode__OnContunie() { onpause = false; }
  void FinishDedect__OnFinishLine();
  void MissionGUI__OnEndMissions() { Finish(); }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void FixedUpdate() override;

  static void Reflect(TypeBuilder<CarController>& t) {
    t.Field("garageMode", &CarController::garageMode)
        .Field("vehicleIsActive", &CarController::vehicleIsActive)
        .Field("wheels", &CarController::wheels)
        .Field("xAxis", &CarController::xAxis, "-1..1")
        .Field("yAxis", &CarController::yAxis, "-1..1")
        .Field("velocity", &CarController::velocity, "m/s")
        .Field("maxSteeringAngle", &CarController::maxSteeringAngle, "degrees")
        .Field("minSteeringAngle", &CarController::minSteeringAngle, "degrees")
        .Field("maxMotorTorque", &CarController::maxMotorTorque, "N·m")
        .Field("maxBrakeTorque", &CarController::maxBrakeTorque, "N·m")
        .Field("antiRollBarForce", &CarController::antiRollBarForce, "N/m")
        .Field("carRpm", &CarController::carRpm, "rpm")
        .Field("wheelRpm", &CarController::wheelRpm, "rpm")
        .Field("onfinish", &CarController::onfinish)
        .Field("onpause", &CarController::onpause)
        .Method("OnMotorValueChanged", &CarController::OnMotorValueChanged)
        .Method("OnBrakeValueChanged", &CarController::OnBrakeValueChanged)
        .Method("ApplyAntirollBar", &CarController::ApplyAntirollBar);
  }

 private:
  float airborne_seconds_ = 0;  // all wheels off the ground this long
  void Pause();
  void Finish();
  void HoldBrakes();
  void DriveWheels();
  // The steering of this step on the desktop: the pad's stick as it is, or the keys eased.
  float SteerOnDesktop();
  float SteerFromKeys(float held) const;
  void UpdateRpm(const Rigidbody& body);

  bool steering_keys_ = false;  // the keys, not a stick, steered last
};

}  // namespace rl
