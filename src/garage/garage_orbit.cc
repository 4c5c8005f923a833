/*
 * Turns drag and zoom input into the camera's local pose, once per physics step. Start seeds the
 * angles and the aimed distance; FixedUpdate then lets ReadInput add to the velocities, applies
 * and clamps them, writes the transform and decays what is left. The velocities are degrees per
 * step, not per second, so a different fixed time step changes how fast the camera turns.
 */
#include "garage/garage_orbit.h"

#include <algorithm>

#include "core/mathf.h"
#include "garage/preference_keys.h"
#include "platform/engine/application.h"
#include "platform/engine/input.h"
#include "platform/engine/layers.h"
#include "platform/engine/time.h"

namespace rl {

void garageOrbit::Reflect(TypeBuilder<garageOrbit>& t) {
  t.Field("target", &garageOrbit::target)
      .Field("distance", &garageOrbit::distance)
      .Field("xSpeed", &garageOrbit::xSpeed)
      .Field("ySpeed", &garageOrbit::ySpeed)
      .Field("yMinLimit", &garageOrbit::yMinLimit, "degrees")
      .Field("yMaxLimit", &garageOrbit::yMaxLimit, "degrees")
      .Field("distanceMin", &garageOrbit::distanceMin)
      .Field("distanceMax", &garageOrbit::distanceMax)
      .Field("smoothTime", &garageOrbit::smoothTime)
      .Field("saveEn", &garageOrbit::saveEn)
      .Field("touchZoom", &garageOrbit::touchZoom)
      .Field("defaultAngle", &garageOrbit::defaultAngle, "degrees")
      .Method("InvokeCheckCamera", &garageOrbit::InvokeCheckCamera);
}

// Takes out at most one full turn before clamping: with limits -20 and 80, -370 becomes -10 and
// stays there instead of being pinned to -20.
float garageOrbit::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, max);
}

void garageOrbit::InvokeCheckCamera() {
  nGuiCam = Camera::FindCameraForLayer(LayerMask::NameToLayer("UI"));
}

void garageOrbit::Start() {
  Application::set_targetFrameRate(60);
  InvokeCheckCamera();
  orbitEn = true;
  Invoke("InvokeCheckCamera", 0.5f);
  if (saveEn) {
    defaultAngle.x = PreferenceKeys::XAIX.Get(defaultAngle.x);
    defaultAngle.y = PreferenceKeys::YAIX.Get(defaultAngle.y);
    // A stored distance outside the limits does no harm here, because FixedUpdate clamps tDistance
    // before using it.
    tDistance = PreferenceKeys::DISTANCE.Get();
  }
  rotationYAxis = defaultAngle.y;
  rotationXAxis = defaultAngle.x;
}

void garageOrbit::ReadInput() {
  if (Application::isMobilePlatform()) {
    if (Input::touchCount() != 1) return;
    const Touch touch = Input::GetTouch(0);
    if (touch.phase != TouchPhase::kMoved || !isValidTouch(touch)) return;
    velocityX += 0.002f * touch.deltaPosition.x;
    velocityY += 0.002f * touch.deltaPosition.y;
    return;
  }
  // The interface test runs once, on the press, and dragging_ carries the answer while the button
  // is held. A finger is tested again on each move instead.
  if (Input::GetMouseButtonDown(0)) {
    Touch at;
    at.position = Input::mousePosition();
    dragging_ = isValidTouch(at);
  }
  if (!Input::GetMouseButton(0)) dragging_ = false;
  if (!dragging_) return;
  velocityX += xSpeed * Input::GetAxis("Mouse X") * 0.02f;
  velocityY += ySpeed * Input::GetAxis("Mouse Y") * 0.02f;
}

void garageOrbit::FixedUpdate() {
  if (!orbitEn || !target) return;
  const float step = Time::fixedDeltaTime();
  ReadInput();
  rotationYAxis += velocityX;
  rotationXAxis -= velocityY;
  // The y limits bound the rotation about the X axis, which vertical drags drive.
  rotationXAxis = ClampAngle(rotationXAxis, yMinLimit, yMaxLimit);
  const Quaternion orientation = Quaternion::Euler(rotationXAxis, rotationYAxis, 0);

  float blend = 5;
  if (Application::isEditor()) {
    tDistance += Input::GetAxis("Mouse ScrollWheel") * -5;
    blend = 0.5f;
  } else if (const PinchZoom* pinch = touchZoom.get()) {
    tDistance += pinch->touchWhell * -0.05f;
  }
  tDistance = std::clamp(tDistance, distanceMin, distanceMax);
  // Closes a fraction of the remaining gap: with a 0.02 s step, blend 5 covers 10% of it per step
  // and 0.5 covers 1%.
  distance = mathf::Lerp(distance, tDistance, step * blend);

  transform().set_localRotation(orientation);
  transform().set_localPosition(orientation * Vector3{0, 0, -distance});

  // Decays after use, so a new drag counts in full on its first step. With smoothTime 2 and a 0.02
  // s step, 4% is lost each step; a larger smoothTime stops the camera sooner.
  velocityX = mathf::Lerp(velocityX, 0, step * smoothTime);
  velocityY = mathf::Lerp(velocityY, 0, step * smoothTime);
}

void garageOrbit::OnDisable() {
  if (!saveEn) return;
  PreferenceKeys::XAIX.Set(rotationXAxis);
  PreferenceKeys::YAIX.Set(rotationYAxis);
  PreferenceKeys::DISTANCE.Set(tDistance);
}

}  // namespace rl
