#pragma once
// Shakes the player's pad on a knock: each CarDamage._OnDamage(damage) rumbles at
// RumbleStrength(damage) for a moment (CarController adds hard landings). The pad does nothing
// when the player switched rumble off on the controls page, or without a pad. An engine system;
// the application adds it.

#include "platform/engine/engine_system.h"

namespace rl {

class PadRumble : public EngineSystem {
 public:
  static constexpr float kSeconds = 0.25f;

  PadRumble();
  ~PadRumble() override;
  PadRumble(const PadRumble&) = delete;
  PadRumble& operator=(const PadRumble&) = delete;

  // 0.25 for the smallest damage that counts (8), rising to 1 at 32 and more.
  static float RumbleStrength(float damage);

  void CarDamage__OnDamage(float damage);
};

}  // namespace rl
