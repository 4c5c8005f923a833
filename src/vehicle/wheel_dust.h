#pragma once
// What a vehicle's wheels throw up: dust, mud, spray or snow, as puffs in the engine's
// ParticleField. Sits on the vehicle root next to its CarController and reads the controller's
// wheels once a frame, after the physics steps.
//
// A grounded wheel whose tyre slips past its grip (the length of its forward and sideways slip
// above `slipThreshold`: spinning up, locked, or sliding sideways) throws puffs from its contact
// patch, more the harder it slips, up to `rate` a second from kFullSlip past the threshold (a
// locked wheel sliding on). They fly along
// the tyre's surface speed over the ground (a spinning wheel throws backwards, a sliding one
// ploughs the way it slides) and up. A wheel in water also throws spray whenever it runs through
// it faster than kWetSpeed, and one in mud flings clods off its tread whenever the tread turns
// faster than that (up to kMudFling of full strength), slipping or not. Nothing comes from a
// wheel in the air, from one rolling on dry ground, from a display model (garage mode), nor
// without a field (headless).
//
// The ground under the wheel picks the look:
//   a WaterZone over the contact point, or a ford's GroundPatch     kWater  white spray
//   a GroundPatch that drags the hull (bodyDrag > 0)                kMud    brown clods and mist
//   anything else in the snow biome                                 kSnow   snow powder
//   anything else                                                   kDust   the biome's dirt, dry
// Fords and mud are both patches that drag the hull; a ford's says so (GroundPatch::water).
//
// Purely visual: its random numbers are its own, and nothing it does reaches the simulation.

#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "core/random.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GroundPatch;
class ParticleField;
class WaterZone;
class WheelCollider;
struct WheelHit;
struct WorldPalette;

class WheelDust : public Behaviour {
 public:
  RL_COMPONENT(WheelDust)

  enum class Ground { kDust, kMud, kWater, kSnow };
  static constexpr float kFullSlip = 0.6f;
  static constexpr float kMudFling = 0.8f;
  static constexpr float kWetSpeed = 1.5f;  // m/s through water from which spray flies
  static constexpr int kRescanFrames = 30;  // patches and water looked up again this often

  float rate = 45;              // puffs a second per wheel at full strength
  float slipThreshold = 0.15f;  // combined slip below which a tyre throws nothing

  // The ground under a tyre touching at `contact` with its centre at `centre`.
  Ground GroundAt(const Vector3& contact, const Vector3& centre) const;
  // The albedo (and opacity in a) of what that ground throws, for the scene's look.
  static Color ColorOf(Ground ground, const WorldPalette& palette);
  // 0..1: how hard a tyre at these slips throws.
  float Strength(float forwardSlip, float sidewaysSlip) const;

  void Update() override;

  static void Reflect(TypeBuilder<WheelDust>& t) {
    t.Field("rate", &WheelDust::rate, "1/s").Field("slipThreshold", &WheelDust::slipThreshold);
  }

 private:
  void Rescan();
  // One puff from a tyre's contact patch: the wheel moving at `ground_speed` there, its tread
  // at `tread` over the ground.
  void Throw(ParticleField& field, Ground ground, Color color, const WheelHit& hit,
             const Vector3& ground_speed, const Vector3& tread, const WheelCollider& wheel);

  Random random_{0x5eedd057u};
  std::vector<float> owed_;  // puffs owed per wheel, carried between frames
  std::vector<Handle<GroundPatch>> patches_;
  std::vector<Handle<WaterZone>> water_;
  int until_rescan_ = 0;
  bool snow_ = false;  // the scene's WorldLook is of the snow biome
};

}  // namespace rl
