#pragma once
// A load piece of a bonus level: its rigid body is kinematic until the level's trailer is
// coupled, so the load stands still on the bed while the trailer waits. On any
// Dorse._Mission_OnStart it logs "Connect", turns dynamic with gravity and resets its centre of
// mass; from then on it rides loose on the bed. Every contact with an object tagged "ground"
// raises _OnErrorBonus() (no once-only guard: GUIBonusLevel shrugs off repeats).
// Subscribes while enabled.

#include "core/game_event.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class BonusLoad : public Behaviour {
 public:
  RL_COMPONENT(BonusLoad)

  static inline GameEvent<BonusLoad> _OnErrorBonus{"BonusLoad._OnErrorBonus"};

  void Dorse__Mission_OnStart(int missionId, GameObject* finishTarget);

  void OnEnable() override;
  void OnDisable() override;
  void OnCollisionEnter(const Collision& collision) override;

  static void Reflect(TypeBuilder<BonusLoad>&) {}
};

}  // namespace rl
