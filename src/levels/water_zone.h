#pragma once
// A stretch of water the vehicle drives through (a splash on a racecourse, a ford of a river): the
// object's box, its scale giving the footprint and its position the surface. While a vehicle's
// body is over the footprint and its centre of mass is no higher than `reach` above the surface,
// the water drags its horizontal motion: each fixed step it loses `drag` × step of its horizontal
// speed (about a quarter a second at the default), so a splash taken flat out costs time without
// stopping anyone. Vertical motion is left to the wheels and the ground under the water.
//
// The vehicles are the scene's CarControllers not in garage mode, looked up until one is found.
// While enabled the zone is listed in the scene's GroundMap (what a tyre is on, for the dust and
// the sounds).

#include <vector>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/physics/rigidbody.h"

namespace rl {

class WaterZone : public Behaviour {
 public:
  RL_COMPONENT(WaterZone)

  float drag = 0.3f;   // 1/s of horizontal speed lost
  float reach = 1.2f;  // m above the surface where the body's centre still counts as in

  // True when a body's centre of mass at `point` is in the water.
  bool Contains(const Vector3& point) const;
  // True when a point on the ground (a tyre's contact) lies under the water's surface, or
  // within kWetMargin above it, inside the footprint.
  bool Covers(const Vector3& point) const;
  static constexpr float kWetMargin = 0.15f;  // m

  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

  static void Reflect(TypeBuilder<WaterZone>& t) {
    t.Field("drag", &WaterZone::drag, "1/s").Field("reach", &WaterZone::reach, "m");
  }

 private:
  std::vector<Handle<Rigidbody>> vehicles_;
};

}  // namespace rl
