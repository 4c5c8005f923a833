#pragma once
// What a tyre stands on, for everything that shows or sounds it (WheelDust, VehicleSounds): one
// answer per contact, from the scene's soft ground (GroundPatch), its water (WaterZone) and its
// biome (WorldLook). Purely cosmetic: nothing here reaches the simulation.
//
// The ground under a grounded wheel (Under), first match wins:
//   a WaterZone whose water covers the contact point (WaterZone::Covers)       kWater, deep
//   a GroundPatch that drags the hull (bodyDrag > 0) holding the wheel's
//   centre: a ford (GroundPatch::water) is kWater, any other kMud                 deep
//   anything but the terrain (rocks, logs, ramps, planks), and terrain whose
//   normal's up part is below kSteepNormalY                                     kGravel
//   the rest: the biome's own ground (BiomeGround of the scene's WorldLook; kGrass without one)
// Water wins over mud where patches overlap.
//
// The lists are kept by the zones themselves: a GroundPatch or WaterZone is listed from its
// OnEnable to its OnDisable, the WorldLook from its Awake to its OnDestroy, so a query walks the
// few zones of the scene and nothing else. One per engine (Of), made on first use. Main thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/engine_system.h"

namespace rl {

class Collider;
class Engine;
class GroundPatch;
class WaterZone;
class WheelCollider;
class WorldLook;
struct WheelHit;

// Grass stands for dirt too.
enum class Ground : std::uint8_t { kGrass, kGravel, kMud, kSnow, kSand, kWater };
inline constexpr int kGroundKinds = 6;

class GroundMap : public EngineSystem {
 public:
  static GroundMap& Of(Engine& engine);
  // The engine's map, or nullptr when nothing has made one (for removals at teardown).
  static GroundMap* Existing(Engine& engine);

  static constexpr float kSteepNormalY = 0.8f;

  struct Surface {
    Ground ground = Ground::kGrass;
    bool deep = false;  // in water or a patch that holds the hull, not the bare ground
  };
  // The ground under a wheel touching at `hit` (the rules above).
  Surface Under(const WheelCollider& wheel, const WheelHit& hit) const;
  // True when a body's centre of mass at `point` is in some WaterZone (WaterZone::Contains).
  bool InWater(const Vector3& point) const;
  // The scene's biome's ground (kGrass without a WorldLook).
  Ground biomeGround() const;
  // "desert" sand, "snow" snow, "swamp" mud, "quarry" gravel; grass otherwise.
  static Ground BiomeGround(std::string_view biome);

  void Add(GroundPatch& patch);
  void Remove(const GroundPatch& patch);
  void Add(WaterZone& zone);
  void Remove(const WaterZone& zone);
  // The biome is read from the look when first needed after this.
  void SetLook(WorldLook& look);
  void ForgetLook(const WorldLook& look);

  int patchCount() const { return static_cast<int>(patches_.size()); }
  int waterCount() const { return static_cast<int>(waters_.size()); }

 private:
  bool IsTerrain(const Collider* collider) const;

  std::vector<Handle<GroundPatch>> patches_;
  std::vector<Handle<WaterZone>> waters_;
  Handle<WorldLook> look_;
  mutable bool biome_read_ = false;
  mutable Ground biome_ = Ground::kGrass;
  // The ground collider asked about last, and whether it is the terrain: wheels stand on the
  // same collider step after step.
  mutable Handle<Collider> last_collider_;
  mutable bool last_terrain_ = false;
};

}  // namespace rl
