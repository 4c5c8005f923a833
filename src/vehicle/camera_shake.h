#pragma once
// Shakes an object (a camera, usually) after each damaging hit: for `shakeDuration` seconds its
// local position jumps every frame to a random point within `shakeAmount` of where it rests,
// then it is put back. A hit of strength d sets the remaining time to d seconds (replacing, not
// adding to, what is left); decreaseFactor speeds the countdown up (1 = game time).
//
// The rest position is taken each time the behaviour is enabled. The registration for
// CarDamage._OnDamage is made when enabled and removed when destroyed, so a disabled shake still
// takes its next duration; enabling again never registers twice. Offsets come from a seeded
// generator, so runs replay identically. Main thread only.

#include "core/handle.h"
#include "core/random.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class CameraShake : public Behaviour {
 public:
  RL_COMPONENT(CameraShake)

  static constexpr uint64_t kSeed = 0x5eed5ca3e;

  Handle<GameObject> camTransform;  // what shakes; this object when unset
  float shakeDuration = 0;          // s, remaining
  float shakeAmount = 0.7f;         // world units, radius of the offset
  float decreaseFactor = 1.0f;      // countdown speed, 1 = game time
  Vector3 originalPos;              // local position at rest, taken when enabled

  void CarDamage__OnDamage(float damage) { shakeDuration = damage; }

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;

  static void Reflect(TypeBuilder<CameraShake>& t) {
    t.Field("camTransform", &CameraShake::camTransform)
        .Field("shakeDuration", &CameraShake::shakeDuration, "s")
        .Field("shakeAmount", &CameraShake::shakeAmount, "m")
        .Field("decreaseFactor", &CameraShake::decreaseFactor);
  }

 private:
  Random random_{kSeed};
};

}  // namespace rl
