#pragma once
// A soft dark blob on the ground under a vehicle, for pictures drawn without a shadow map (the
// low and medium quality tiers, a sun too low to cast): a ShadowBlob in the engine's
// ParticleField, which the renderer shows only then. Sits on the vehicle root next to its
// CarController.
//
// The blob covers the vehicle's footprint (the rectangle through the wheels' mounts and their
// tyres' outer faces, grown by 1.6 tyre radii at the ends for the body's overhang, and by kRim
// all round for its soft rim to show past the body; measured at Start) and lies in the plane of the
// grounded wheels' contacts, turned with the vehicle and moved away from the scene's sun as far as
// a shadow cast from kCastHeight would fall (at most 2 m), so it shows beside the body as a real
// shadow does. Off the ground it stays on the last plane the wheels touched, paler and wider with
// height, and is gone from kFadeHeight up; a vehicle that has not touched the ground yet has none,
// nor has a display model (garage mode), whose stand dresses it. Purely visual; nothing without a
// field (headless runs).

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class VehicleShadow : public Behaviour {
 public:
  RL_COMPONENT(VehicleShadow)

  static constexpr float kFadeHeight = 3;     // m of tyre clearance where the blob is gone
  static constexpr float kCastHeight = 1.2f;  // m above the ground the body's shadow falls from
  static constexpr float kRim = 0.4f;         // m

  float darkness = 0.7f;  // 0..1, on the ground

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
