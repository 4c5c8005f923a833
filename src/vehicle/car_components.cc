/*
 * Animates lights, needles, wheels and texts from one ramp value, rotateNeedles. Start switches
 * the lights on and schedules ToggleLights, and Update reads the front lights' active state to
 * decide whether the ramp rises or falls. Switching that object from elsewhere therefore changes
 * the animation too.
 */
#include "vehicle/car_components.h"

#include <algorithm>
#include <string>

#include "core/mathf.h"
#include "core/quaternion.h"
#include "platform/engine/time.h"

namespace rl {
namespace {

// Covers a fraction t of the remaining turn per call, so motion slows near the goal; a 0.02 s
// frame at 2.5 per second gives t = 0.05.
void Ease(const Handle<GameObject>& object, const Quaternion& goal, float t) {
  if (GameObject* o = object.get())
    o->transform().set_localRotation(Quaternion::Slerp(o->transform().localRotation(), goal, t));
}

void Switch(const Handle<GameObject>& object, bool on) {
  if (GameObject* o = object.get()) o->SetActive(on);
}

}  // namespace

bool CarComponents::FrontLightsOn() const {
  const GameObject* lights = frontLights.get();
  return lights && lights->activeSelf();
}

void CarComponents::Start() {
  Switch(frontLights, true);
  Switch(brakeLights, true);
  InvokeRepeating("ToggleLights", kLightPeriod, kLightPeriod);
}

void CarComponents::ToggleLights() {
  // Both lights take the opposite of the front lights' state, which keeps them in step. With
  // frontLights unset this is true each time, so the brake lights stay on.
  const bool on = !FrontLightsOn();
  Switch(frontLights, on);
  Switch(brakeLights, on);
}

void CarComponents::Update() {
  const float dt = Time::deltaTime();
  // Frame times of the on and off halves differ slightly; the floor keeps that from drifting.
  rotateNeedles = std::max(0.0f, rotateNeedles + (FrontLightsOn() ? dt : -dt));
  const auto needle = [this](const Vector2& range) {
    return Quaternion::Euler(0, 0, mathf::Lerp(range.x, range.y, rotateNeedles));
  };
  Ease(speedNeedle, needle(speedNeedleRotateRange), dt * _NeedleSmoothing);
  Ease(rpmNeedle, needle(rpmNeedleRotateRange), dt * _NeedleSmoothing);
  Ease(steeringWheel, Quaternion::Euler(0, 0, rotateNeedles * kSteerWheelDegrees), dt * kWheelEase);
  const Quaternion wheels = Quaternion::Euler(0, rotateNeedles * kFrontWheelDegrees, 0);
  Ease(frontWheelLeft, wheels, dt * kWheelEase);
  Ease(frontWheelRight, wheels, dt * kWheelEase);
  // The cast drops the fraction: at rotateNeedles 0.125 the speed reads 12 and the rpm 125.
  if (UILabel* label = speedText.get())
    label->text = std::to_string(static_cast<int>(rotateNeedles * 100));
  if (UILabel* label = rpmText.get())
    label->text = std::to_string(static_cast<int>(rotateNeedles * 1000));
}

}  // namespace rl
