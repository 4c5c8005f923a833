#pragma once
// Rig visual: a drive shaft from a centre point (the gearbox) to a differential. Every frame its
// object moves to ConnectPoint and turns its forward axis at DIFF; SHAFT (0.497 units long along
// its local Z at scale 1, pivot at its near end) is scaled to (1, 1, d / 0.497), d = |CENTER -
// DIFF|, and moved to CENTER. Positions only; cosmetic.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class CenterDifferential : public Behaviour {
 public:
  RL_COMPONENT(CenterDifferential)

  Handle<GameObject> CENTER;
  Handle<GameObject> DIFF;
  Handle<GameObject> SHAFT;
  Handle<GameObject> ConnectPoint;

  void Update() override;

  static void Reflect(TypeBuilder<CenterDifferential>& t) {
    t.Field("CENTER", &CenterDifferential::CENTER)
        .Field("DIFF", &CenterDifferential::DIFF)
        .Field("SHAFT", &CenterDifferential::SHAFT)
        .Field("ConnectPoint", &CenterDifferential::ConnectPoint);
  }
};

}  // namespace rl
