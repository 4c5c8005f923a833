/*
 * Moves a transform around a stored rest position while a countdown set by damage events runs.
 * OnEnable stores that position, and Update writes the transform in every frame, shaking or not,
 * so a move made by other code does not last.
 */
#include "vehicle/camera_shake.h"

#include "platform/engine/time.h"
#include "vehicle/car_damage.h"

namespace rl {

void CameraShake::Awake() {
  if (!camTransform) camTransform = gameObject();
}

void CameraShake::OnEnable() {
  // Drop a registration left from an earlier enable before making this one.
  CarDamage::_OnDamage.Remove(this, &CameraShake::CarDamage__OnDamage);
  CarDamage::_OnDamage.Add(this, &CameraShake::CarDamage__OnDamage);
  if (GameObject* target = camTransform.get()) originalPos = target->transform().localPosition();
}

void CameraShake::OnDestroy() {
  CarDamage::_OnDamage.Remove(this, &CameraShake::CarDamage__OnDamage);
}

void CameraShake::Update() {
  GameObject* target = camTransform.get();
  if (!target) return;
  if (shakeDuration > 0) {
    // Offsetting from originalPos, not from the current position, keeps the jumps from adding up.
    target->transform().set_localPosition(originalPos + random_.InsideUnitSphere() * shakeAmount);
    shakeDuration -= Time::deltaTime() * decreaseFactor;
  } else {
    // Clears the overshoot: 0.01 s left minus a 0.016 s frame is -0.006.
    shakeDuration = 0;
    target->transform().set_localPosition(originalPos);
  }
}

}  // namespace rl
