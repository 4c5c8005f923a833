#pragma once
// A stretch of soft ground lying on the terrain: mud, a shallow ford, packed snow. Each fixed
// step every wheel whose centre lies inside the patch's box (`size` about `center`, in this
// object's frame; the object's scale is ignored) gets the patch's `grip` and `drag` for that
// step (WheelCollider::SetSurface), and the vehicle body of each such wheel is slowed by a
// quarter of `bodyDrag` (1/s of its velocity times its mass), as water pushing on the hull
// would. Patches may overlap: a wheel keeps the worst grip and drag of those it is in.
//
// `water` marks a ford: the wheels in it splash and sound as in water, not as in mud.
//
// The wheels are those the physics world has in it at that step. While enabled the patch is
// listed in the scene's GroundMap, which tells the dust and the sounds what a tyre is on. Main
// thread.

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GroundPatch : public Behaviour {
 public:
  RL_COMPONENT(GroundPatch)

  Vector3 center;         // m, object-local
  Vector3 size{4, 1, 4};  // m, object-local box
  float grip = 1;         // 0..1, factor on the tyre's friction
  float drag = 0;         // tyre load fraction added to the rolling resistance
  float bodyDrag = 0;     // 1/s per wheel inside (a quarter each)
  bool water = false;     // a ford rather than mud

  // True when the world point lies inside the patch's box.
  bool Contains(const Vector3& world) const;

  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

  static void Reflect(TypeBuilder<GroundPatch>& t) {
    t.Field("center", &GroundPatch::center, "m")
        .Field("size", &GroundPatch::size, "m")
        .Field("grip", &GroundPatch::grip)
        .Field("drag", &GroundPatch::drag)
        .Field("bodyDrag", &GroundPatch::bodyDrag, "1/s")
        .Field("water", &GroundPatch::water);
  }
};

}  // namespace rl
