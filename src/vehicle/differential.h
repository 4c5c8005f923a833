#pragma once
// Rig visual: an axle tube between the left and right wheel mounts with the differential housing
// at its middle. Every frame its object moves to LEFT and turns its forward axis at RIGHT; with
// d = |LEFT - RIGHT|, SPRING (the tube, 0.497 units long along its local X at scale 1, pivot at
// its left end) is scaled to (d / 0.497, 1, 1) and moved to LEFT, and CENTER (a child of this
// object) is put at local (0, 0, d / 2), exactly halfway. Positions only; cosmetic.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class Differential : public Behaviour {
 public:
  RL_COMPONENT(Differential)

  Handle<GameObject> LEFT;
  Handle<GameObject> RIGHT;
  Handle<GameObject> SPRING;
  Handle<GameObject> CENTER;

  void Update() override;

  static void Reflect(TypeBuilder<Differential>& t) {
    t.Field("LEFT", &Differential::LEFT)
        .Field("RIGHT", &Differential::RIGHT)
        .Field("SPRING", &Differential::SPRING)
        .Field("CENTER", &Differential::CENTER);
  }
};

}  // namespace rl
