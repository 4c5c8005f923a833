#pragma once
// Rig visual: a suspension spring stretched between an upper mount UP (on the body) and a lower
// mount DOWN (on the wheel). Every frame its object moves to ConnectPoint and turns its forward
// axis at UP; SPRING (a model 0.497 units long along its local Y at scale 1, pivot at its lower
// end) moves to DOWN and is scaled to (1, d / 0.497, 1), d = |UP - DOWN|. Reads positions only,
// so DOWN may be a wheel's spinning visual. Purely cosmetic; missing references skip the frame.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

// Length of the stretched rig models at scale 1 along their stretch axis.
inline constexpr float kRigModelLength = 0.497f;

class SuspensionSystem : public Behaviour {
 public:
  RL_COMPONENT(SuspensionSystem)

  Handle<GameObject> UP;
  Handle<GameObject> DOWN;
  Handle<GameObject> SPRING;
  Handle<GameObject> ConnectPoint;

  void Update() override;

  static void Reflect(TypeBuilder<SuspensionSystem>& t) {
    t.Field("UP", &SuspensionSystem::UP)
        .Field("DOWN", &SuspensionSystem::DOWN)
        .Field("SPRING", &SuspensionSystem::SPRING)
        .Field("ConnectPoint", &SuspensionSystem::ConnectPoint);
  }
};

}  // namespace rl
