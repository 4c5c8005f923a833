#pragma once
// A soft dark blob on the ground under a vehicle, for pictures drawn without a shadow map (the
// low and medium quality tiers, a sun too low to cast): a ShadowBlob in the engine's
// ParticleField, which the renderer shows only then. Sits on the vehicle root next to its
// CarController.
//
// The blob covers the wheels' footprint (the rectangle through the wheels' mounts, grown by a
// tyre's radius along the vehicle and half a tyre's width across, measured at Start) and lies
// in the plane of the grounded wheels' contacts, turned with the vehicle. Off the ground it stays
// on the last plane the wheels touched, paler and wider with height, and is gone from
// kFadeHeight up; a vehicle that has not touched the ground yet has none. Purely visual; nothing
// without a field (headless runs).

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class VehicleShadow : public Behaviour {
 public:
  RL_COMPONENT(VehicleShadow)

  static constexpr float kFadeHeight = 3;  // m of tyre clearance where the blob is gone

  float darkness = 0.55f;  // 0..1, on the ground

  void Start() override;
  void LateUpdate() override;

  static void Reflect(TypeBuilder<VehicleShadow>& t) {
    t.Field("darkness", &VehicleShadow::darkness, "0..1");
  }

 private:
  // The footprint in the root's frame: its centre (x, z) and half sizes.
  Vector2 centre_, half_;
  float radius_ = 0.35f;  // m, the largest tyre's
  bool measured_ = false;
  bool touched_ = false;  // a plane is known
  Vector3 plane_point_, plane_normal_{0, 1, 0};
};

}  // namespace rl
