/*
 * Turns player input and level events into wheel torques, steering angles and two rpm figures.
 * FixedUpdate() stores the readings of the input getters in xAxis and yAxis, refreshes velocity,
 * then runs DriveWheels(), UpdateRpm() and ApplyAntirollBar() in that order. The pause and finish
 * handlers change flags and carRpm but no wheel, so the wheels react at the next physics step.
 * Wheel handles are looked up and null-checked at each use, so one missing wheel does not stop the
 * others.
 */
#include "vehicle/car_controller.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/mathf.h"
#include "levels/finish_dedect.h"
#include "levels/gui_level_manager.h"
#include "levels/mission_gui.h"
#include "levels/racecourse_mode.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/direksiyon_v1.h"

namespace rl {

bool FieldCodec<_Wheel>::Read(const Json& j, _Wheel& v, LoadContext& ctx, std::string* e) {
  if (!j.is_object()) return *e = "expected wheel object, got " + JsonKind(j), false;
  // Starting from defaults means keys absent from the object leave nothing over from an earlier
  // read. On failure v may be partly filled.
  v = _Wheel{};
  for (const auto& [key, value] : j.items()) {
    bool ok = true;
    if (key == "wc") {
      ok = FieldCodec<Handle<WheelCollider>>::Read(value, v.wc, ctx, e);
    } else if (key == "steer") {
      ok = FieldCodec<bool>::Read(value, v.steer, ctx, e);
    } else if (key == "power") {
      ok = FieldCodec<bool>::Read(value, v.power, ctx, e);
    } else {
      return *e = "unknown wheel field '" + key + "'", false;
    }
    // The key goes in front of the inner message, so the error names the field that failed.
    if (!ok) return *e = key + ": " + *e, false;
  }
  return true;
}

Json FieldCodec<_Wheel>::Write(const _Wheel& v, SaveContext& ctx) {
  return Json{{"wc", FieldCodec<Handle<WheelCollider>>::Write(v.wc, ctx)},
              {"steer", v.steer},
              {"power", v.power}};
}

namespace {

// The touch controls of this scene, or nullptr once they are gone or going.
const direksiyon_v1* LiveControls() {
  const direksiyon_v1* controls = direksiyon_v1::instance.get();
  return controls && !controls->destroyed() ? controls : nullptr;
}

}  // namespace

float CarController::GetLR() {
  if (Application::isEditor()) return Input::GetAxis("Horizontal");
  const direksiyon_v1* controls = LiveControls();
  // A difAngle of 180 gives 0.5; nothing is clamped here, so an angle beyond 360 gives more than
  // 1.
  return controls ? controls->difAngle / 360.0f : 0.0f;
}

float CarController::GetSpeed() {
  if (Application::isEditor()) return Input::GetAxis("Vertical");
  const direksiyon_v1* controls = LiveControls();
  if (!controls || !controls->gazStatus) return 0.0f;
  return controls->gearStatus ? -1.0f : 1.0f;
}

bool CarController::GetBrake() {
  if (Application::isEditor()) return Input::GetAction(InputAction::kHandBrake);
  const direksiyon_v1* controls = LiveControls();
  return controls && controls->frenStatus;
}

void CarController::OnEnable() {
  GUILevelManager::_OnPause.Add(this, &CarController::GUILevelManager__OnPause);
  RacecourseMode::_OnPause.Add(this, &CarController::RacecourseMode__OnPause);
  GUILevelManager::_OnContunie.Add(this, &CarController::GUILevelManager__OnContunie);
  RacecourseMode::_OnContunie.Add(this, &CarController::RacecourseMode__OnContunie);
  FinishDedect::_OnFinishLine.Add(this, &CarController::FinishDedect__OnFinishLine);
  MissionGUI::_OnEndMissions.Add(this, &CarController::MissionGUI__OnEndMissions);
}

void CarController::OnDisable() {
  GUILevelManager::_OnPause.Remove(this, &CarController::GUILevelManager__OnPause);
  RacecourseMode::_OnPause.Remove(this, &CarController::RacecourseMode__OnPause);
  GUILevelManager::_OnContunie.Remove(this, &CarController::GUILevelManager__OnContunie);
  RacecourseMode::_OnContunie.Remove(this, &CarController::RacecourseMode__OnContunie);
  FinishDedect::_OnFinishLine.Remove(this, &CarController::FinishDedect__OnFinishLine);
  MissionGUI::_OnEndMissions.Remove(this, &CarController::MissionGUI__OnEndMissions);
}

void CarController::Start() {
  rb = GetComponent<Rigidbody>();
}

void CarController::FinishDedect__OnFinishLine() {
  Finish();
  Log::Info("Car Finish");
}

void CarController::Pause() {
  onpause = true;
  // UpdateRpm() does not run while the vehicle is held, so without this the engine sound would
  // keep following the last driving figure.
  carRpm = 0;
}

void CarController::Finish() {
  onfinish = true;
  carRpm = 0;
}

void CarController::HoldBrakes() {
  const float hold = kHoldBrakeFactor * maxBrakeTorque;
  for (const _Wheel& w : wheels)
    if (WheelCollider* wc = w.wc.get()) wc->set_brakeTorque(hold);
}

void CarController::FixedUpdate() {
  // Tested before vehicleIsActive, so an inactive vehicle is braked during a pause too.
  if (onpause || onfinish) {
    HoldBrakes();
    return;
  }
  // No torque, brake or angle is written on this path, so the wheels keep what was last set.
  if (!vehicleIsActive) {
    ApplyAntirollBar();
    return;
  }
  if (!garageMode) {
    xAxis = Application::isEditor() ? SteerOnDesktop() : GetLR();
    yAxis = GetSpeed();
  }
  const Rigidbody* body = rb.get();
  if (!body) return;  // the body is gone: nothing to drive
  // Refreshed after the steering is read but before DriveWheels(), which needs this step's value
  // for the steering lock and the rolling-direction test.
  velocity = transform().InverseTransformDirection(body->velocity()).z;
  DriveWheels();
  UpdateRpm(*body);
  ApplyAntirollBar();
}

float CarController::SteerOnDesktop() {
  const float raw = Input::GetAxisRaw("Horizontal");
  // With neither keys nor stick pushed, the one that steered last brings the wheels back.
  if (Input::IsAxisAnalog("Horizontal"))
    steering_keys_ = false;
  else if (raw != 0)
    steering_keys_ = true;
  return steering_keys_ ? SteerFromKeys(raw) : raw;
}

// Returns the next xAxis without storing it. At 5 m/s the rate is 3 / (1 + 1) = 1.5, so a 0.02 s
// step moves 0.03; at 20 m/s it is 0.6 and the step 0.012.
float CarController::SteerFromKeys(float held) const {
  // velocity is the last step's: the speed the driver feels as the key goes down.
  const float rate = kKeySteerRate / (1 + std::fabs(velocity) / kKeySteerHalfSpeed);
  const float dt = Time::fixedDeltaTime();
  float x = xAxis;
  // Covers a released key (held is 0) as well as the opposite key. With back at 0.12, an x of 0.3
  // goes to 0.18, 0.06 and then exactly 0 instead of swinging past the centre.
  if (x != 0 && held * x <= 0) {  // back toward the centre, stopping there for one step
    const float back = kKeyCentreFactor * rate * dt;
    return std::fabs(x) <= back ? 0.0f : x - mathf::Sign(x) * back;
  }
  const float step = rate * dt;
  if (std::fabs(held - x) <= step) return held;
  return x + (held > x ? step : -step);
}

void CarController::DriveWheels() {
  if (garageMode) {
    for (const _Wheel& w : wheels)
      if (WheelCollider* wc = w.wc.get()) wc->set_brakeTorque(maxBrakeTorque);
    return;
  }
  const bool braking = GetBrake();
  // Throttle against the rolling direction: the brake helps the motor turn the vehicle round.
  const bool against_roll = mathf::Sign(velocity) < 0.1f && yAxis > 0.1f;
  const float brake = braking || against_roll ? maxBrakeTorque : 0.0f;
  // With the default angles, 10 m/s is halfway between the two: 27.5 degrees.
  const float lock =
      mathf::Lerp(maxSteeringAngle, minSteeringAngle, std::fabs(velocity) / kMinSteerSpeed);
  for (const _Wheel& w : wheels) {
    WheelCollider* wc = w.wc.get();
    if (!wc) continue;
    // Written even when it is 0, because that is what releases the torque HoldBrakes() left once a
    // pause ends.
    wc->set_brakeTorque(brake);
    if (w.power) wc->set_motorTorque(maxMotorTorque * yAxis);
    if (w.steer) wc->set_steerAngle(lock * xAxis);
  }
}

void CarController::UpdateRpm(const Rigidbody& body) {
  float sum = 0;
  int grounded = 0;
  for (const _Wheel& w : wheels) {
    const WheelCollider* wc = w.wc.get();
    if (wc && wc->GetGroundHit(nullptr)) {
      sum += wc->rpm();
      ++grounded;
    }
  }
  // A landing after a jump shakes the pad, harder the longer the wheels were in the air.
  if (grounded == 0) {
    airborne_seconds_ += Time::fixedDeltaTime();
  } else {
    // 0.8 s in the air gives a strength of 0.5; from 1.6 s on it stays at 1.
    if (airborne_seconds_ >= kHardLandingSeconds)
      Application::Rumble(std::min(1.0f, airborne_seconds_ / (4 * kHardLandingSeconds)), 0.2f);
    airborne_seconds_ = 0;
  }
  wheelRpm = grounded > 0 ? sum / static_cast<float>(grounded)
                          : mathf::Lerp(carRpm, 0, kAirRpmDecay * Time::fixedDeltaTime());
  // A wheelRpm of 400 at 10 m/s gives 100 + 1000 = 1100. In the air the next step's wheelRpm
  // decays from this result.
  carRpm = 0.25f * wheelRpm + 100.0f * body.velocity().magnitude();
}

void CarController::ApplyAntirollBar() {
  // Comparing i + 1 with the size handles an empty list and an odd last wheel without reading past
  // the end.
  for (size_t i = 0; i + 1 < wheels.size(); i += 2) {
    WheelCollider* left = wheels[i].wc.get();
    WheelCollider* right = wheels[i + 1].wc.get();
    if (!left || !right) continue;
    if (left->springOverExtended() || left->springBottomedOut() || right->springOverExtended() ||
        right->springBottomedOut())
      continue;
    // Travels of 0.10 left and 0.04 right with antiRollBarForce 5000 give 300 N, applied as -300
    // on the left and +300 on the right.
    const float force = (left->springTravel() - right->springTravel()) * antiRollBarForce;
    if (left->isGrounded())
      if (Rigidbody* b = left->vehicleBody())
        b->AddForceAtPosition(left->up() * -force, left->worldPosition(), ForceMode::kForce);
    if (right->isGrounded())
      if (Rigidbody* b = right->vehicleBody())
        b->AddForceAtPosition(right->up() * force, right->worldPosition(), ForceMode::kForce);
  }
}

}  // namespace rl
