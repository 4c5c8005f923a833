#pragma once
// The brake and reverse lamps of a vehicle: each frame the body's "Taillight" materials glow
// bright while its CarController brakes (the brake held, or throttle against the way it rolls)
// and the "ReverseLight" materials glow white while it backs up. Sits on the vehicle root next
// to the CarController; `body` is the renderer of the model's Body node. A display model in the
// garage keeps its lamps dark.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/reflection.h"

namespace rl {

class VehicleLights : public Behaviour {
 public:
  RL_COMPONENT(VehicleLights)

  static constexpr float kReverseSpeed = 0.3f;  // m/s backwards from which the lamps show it

  Handle<MeshRenderer> body;
  Color tailGlow{0.45f, 0.02f, 0.01f, 1};  // emission of the tail lamps while driving
  Color brakeGlow{1.8f, 0.08f, 0.04f, 1};
  Color reverseGlow{1.4f, 1.4f, 1.3f, 1};

  bool braking() const { return braking_; }
  bool reversing() const { return reversing_; }

  void Update() override;

  static void Reflect(TypeBuilder<VehicleLights>& t) {
    t.Field("body", &VehicleLights::body)
        .Field("tailGlow", &VehicleLights::tailGlow)
        .Field("brakeGlow", &VehicleLights::brakeGlow)
        .Field("reverseGlow", &VehicleLights::reverseGlow);
  }

 private:
  bool braking_ = false, reversing_ = false;
};

}  // namespace rl
