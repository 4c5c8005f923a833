#pragma once
// A stretch of soft ground lying on the terrain: mud, a shallow ford, packed snow. Each fixed
// step every wheel whose centre lies inside the patch's box (`size` about `center`, in this
// object's frame; the object's scale is ignored) gets the patch's `grip` and `drag` for that
// step (WheelCollider::SetSurface), and the vehicle body of each such wheel is slowed by a
// quarter of `bodyDrag` (1/s of its velocity times its mass), as water pushing on the hull
// would. Patches may overlap: a wheel keeps the worst grip and drag of those it is in.
//
// The wheels are looked up again every kRescanSteps steps, so a vehicle spawned after the
// patch started is found within a fraction of a second; a look-up is skipped while no object
// or component came, went or changed its activity since the last (Engine::structure_version).
// Main thread.

#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/physics/wheel_collider.h"

namespace rl {

class GroundPatch : public Behaviour {
 public:
  RL_COMPONENT(GroundPatch)

  static constexpr int kRescanSteps = 25;

  Vector3 center;         // m, object-local
  Vector3 size{4, 1, 4};  // m, object-local box
  float grip = 1;         // 0..1, factor on the tyre's friction
  float drag = 0;         // tyre load fraction added to the rolling resistance
  float bodyDrag = 0;     // 1/s per wheel inside (a quarter each)

  // True when the world point lies inside the patch's box.
  bool Contains(const Vector3& world) const;

  void FixedUpdate() override;

  static void Reflect(TypeBuilder<GroundPatch>& t) {
    t.Field("center", &GroundPatch::center, "m")
        .Field("size", &GroundPatch::size, "m")
        .Field("grip", &GroundPatch::grip)
        .Field("drag", &GroundPatch::drag)
        .Field("bodyDrag", &GroundPatch::bodyDrag, "1/s");
  }

 private:
  std::vector<Handle<WheelCollider>> wheels_;
  int until_rescan_ = 0;
  uint64_t scanned_version_ = 0;  // the engine's structure version at the last look-up
  bool scanned_ = false;
};

}  // namespace rl
