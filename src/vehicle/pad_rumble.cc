/*
 * Subscribes to the damage event for exactly as long as the object lives, turning each hit into
 * one short rumble.
 */
#include "vehicle/pad_rumble.h"

#include <algorithm>

#include "platform/engine/application.h"
#include "vehicle/car_damage.h"

namespace rl {

PadRumble::PadRumble() {
  CarDamage::_OnDamage.Add(this, &PadRumble::CarDamage__OnDamage);
}

PadRumble::~PadRumble() {
  CarDamage::_OnDamage.Remove(this, &PadRumble::CarDamage__OnDamage);
}

float PadRumble::RumbleStrength(float damage) {
  // Damage 16 gives 0.5.
  return std::clamp(damage / 32.0f, 0.25f, 1.0f);
}

void PadRumble::CarDamage__OnDamage(float damage) {
  Application::Rumble(RumbleStrength(damage), kSeconds);
}

}  // namespace rl
