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
// The ground under the wheel (the scene's GroundMap, the same answer the sounds hear) picks the
// look (SprayOf):
//   water (a WaterZone over the contact point, or a ford's GroundPatch)  kWater  white spray
//   deep mud (a GroundPatch that drags the hull)                          kMud    clods and mist
//   the snow biome's own ground                                           kSnow   snow powder
//   anything else (grass, gravel and rock, sand, a swamp's bare ground)   kDust   the biome's dirt
//
// The field, the controller and the ground map are looked up when it starts (the backend
// installs the field before any scene). Purely visual: its random numbers are its own, and
// nothing it does reaches the simulation.

#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "core/random.h"
#include "core/vector.h"
#include "levels/ground_map.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class CarController;
class ParticleField;
class WheelCollider;
struct WheelHit;
struct WorldPalette;

class WheelDust : public Behaviour {
 public:
  RL_COMPONENT(WheelDust)

  enum class Spray { kDust, kMud, kWater, kSnow };
  static constexpr float kFullSlip = 0.6f;
  static constexpr float kMudFling = 0.8f;
  static constexpr float kWetSpeed = 1.5f;  // m/s through water from which spray flies

  float rate = 45;              // puffs a second per wheel at full strength
  float slipThreshold = 0.15f;  // combined slip below which a tyre throws nothing

  // What a tyre on this ground throws.
  static Spray SprayOf(const GroundMap::Surface& surface);
  // The albedo (and opacity in a) of that spray, for the scene's look.
  static Color ColorOf(Spray spray, const WorldPalette& palette);
  // 0..1: how hard a tyre at these slips throws.
  float Strength(float forwardSlip, float sidewaysSlip) const;

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<WheelDust>& t) {
    t.Field("rate", &WheelDust::rate, "1/s").Field("slipThreshold", &WheelDust::slipThreshold);
  }

 private:
  // One puff from a tyre's contact patch: the wheel moving at `ground_speed` there, its tread
  // at `tread` over the ground.
  void Throw(ParticleField& field, Spray spray, Color color, const WheelHit& hit,
             const Vector3& ground_speed, const Vector3& tread, const WheelCollider& wheel);

  Random random_{0x5eedd057u};
  std::vector<float> owed_;  // puffs owed per wheel, carried between frames
  Handle<CarController> car_;
  ParticleField* field_ = nullptr;      // the engine's; it outlives every component
  const GroundMap* grounds_ = nullptr;  // the engine's too
};

}  // namespace rl
