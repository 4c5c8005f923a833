/*
 * Eases the object's roll against the device's sideways tilt, as long as the stored or switched
 * setting allows it.
 */
#include "cameras/gyro_camera.h"

#include <cmath>

#include "core/mathf.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/store/preference_store.h"

namespace rl {

float gyroCamera::CompensatingRoll(float ax, float ay, float az) {
  // The root is never negative, so the result stays within -90..90; (0.5, -0.866, 0) gives about
  // -30.
  return std::atan2(ax, std::sqrt(ay * ay + az * az)) * kDegrees;
}

void gyroCamera::Start() {
  const PreferenceStore* prefs = PreferenceStore::Find();
  tilten = (prefs ? prefs->GetInt(kPreference, 1) : 1) == 1;
}

void gyroCamera::OnOffTilt(bool status) {
  tilten = status;
  if (!status) transform().set_localEulerAngles({0, 0, 0});
}

void gyroCamera::Update() {
  if (!tilten) return;
  const Vector3 a = Input::acceleration();
  const float roll = CompensatingRoll(a.x, a.y, a.z);
  Transform& t = transform();
  const Vector3 e = t.eulerAngles();
  // A 0.02 s frame closes 5% of the gap.
  const float z = mathf::LerpAngle(e.z, roll, mathf::Clamp01(Time::deltaTime() * kEaseRate));
  t.set_eulerAngles({e.x, e.y, z});
}

}  // namespace rl
