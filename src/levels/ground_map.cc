/*
 * Sorts wheel contacts into kinds of ground. Zones and the scene's look register themselves here,
 * and Under checks them from the most specific to the biome default. The biome and the last
 * collider's type are cached in mutable members, so const queries write to them.
 */
#include "levels/ground_map.h"

#include <algorithm>
#include <memory>

#include "levels/ground_patch.h"
#include "levels/water_zone.h"
#include "levels/world_look.h"
#include "platform/engine/engine.h"
#include "platform/physics/terrain_collider.h"
#include "platform/physics/wheel_collider.h"

namespace rl {
namespace {

template <class T>
void Drop(std::vector<Handle<T>>& list, const T& item) {
  // Also sweeps out handles whose object is gone, so the lists shed dead entries on each add or
  // remove.
  std::erase_if(list, [&](const Handle<T>& h) { return h.get() == &item || !h.get(); });
}

}  // namespace

GroundMap& GroundMap::Of(Engine& engine) {
  if (GroundMap* map = engine.GetSystem<GroundMap>()) return *map;
  return *engine.AddSystem(std::make_unique<GroundMap>());
}

GroundMap* GroundMap::Existing(Engine& engine) {
  return engine.GetSystem<GroundMap>();
}

Ground GroundMap::BiomeGround(std::string_view biome) {
  if (biome == "desert") return Ground::kSand;
  if (biome == "snow") return Ground::kSnow;
  if (biome == "swamp") return Ground::kMud;
  if (biome == "quarry") return Ground::kGravel;
  return Ground::kGrass;
}

Ground GroundMap::biomeGround() const {
  // The grass fallback is cached as well; only SetLook and ForgetLook make the biome be read
  // again.
  if (!biome_read_) {
    const WorldLook* look = look_.get();
    biome_ = look ? BiomeGround(look->biome) : Ground::kGrass;
    biome_read_ = true;
  }
  return biome_;
}

bool GroundMap::IsTerrain(const Collider* collider) const {
  const Handle<Collider> h(const_cast<Collider*>(collider));
  // The cast runs only when the collider changes. The const_cast serves just to build a handle for
  // comparing.
  if (!(h == last_collider_)) {
    last_collider_ = h;
    last_terrain_ = dynamic_cast<const TerrainCollider*>(collider) != nullptr;
  }
  return last_terrain_;
}

GroundMap::Surface GroundMap::Under(const WheelCollider& wheel, const WheelHit& hit) const {
  for (const Handle<WaterZone>& h : waters_)
    if (const WaterZone* zone = h.get(); zone && zone->Covers(hit.point))
      return {Ground::kWater, true};
  if (!patches_.empty()) {
    // Patches are tested against the wheel's centre, water zones against the contact point.
    const Vector3 centre = wheel.worldPosition();
    bool mud = false;
    for (const Handle<GroundPatch>& h : patches_) {
      const GroundPatch* patch = h.get();
      // A patch that does not hold the body back is the ground itself made slippery.
      if (!patch || !(patch->bodyDrag > 0) || !patch->Contains(centre)) continue;
      if (patch->water) return {Ground::kWater, true};
      // Mud is only noted, since a ford may come later in the list: with mud listed first and a
      // ford second, the answer is still water.
      mud = true;
    }
    if (mud) return {Ground::kMud, true};
  }
  // An up part of 0.8 is a slope of about 37 degrees; steeper terrain counts as gravel.
  if (!hit.collider || !IsTerrain(hit.collider) || hit.normal.y < kSteepNormalY)
    return {Ground::kGravel, false};
  return {biomeGround(), false};
}

bool GroundMap::InWater(const Vector3& point) const {
  return std::any_of(waters_.begin(), waters_.end(), [&](const Handle<WaterZone>& h) {
    const WaterZone* zone = h.get();
    return zone && zone->Contains(point);
  });
}

void GroundMap::Add(GroundPatch& patch) {
  // Removing first keeps a patch from being listed twice.
  Remove(patch);
  patches_.emplace_back(&patch);
}

void GroundMap::Remove(const GroundPatch& patch) {
  Drop(patches_, patch);
}

void GroundMap::Add(WaterZone& zone) {
  Remove(zone);
  waters_.emplace_back(&zone);
}

void GroundMap::Remove(const WaterZone& zone) {
  Drop(waters_, zone);
}

void GroundMap::SetLook(WorldLook& look) {
  look_ = &look;
  biome_read_ = false;
}

void GroundMap::ForgetLook(const WorldLook& look) {
  // A look that has already been replaced must not clear its successor, as when a new look is set
  // before the old one is destroyed. A dead handle is cleared whoever asks.
  if (look_.get() != &look && look_.get()) return;
  look_.reset();
  biome_read_ = false;
}

}  // namespace rl
