#pragma once
// Turns hard knocks on the vehicle's damage shape into CarDamage._OnDamage(damage). Sits on the
// vehicle root (the object that owns the body, so it hears the body's collisions).
//
// When a collision begins (continuing contact does not report again): if the vehicle's own
// collider at the first contact point is on an object named "COLL", damage = the impact's
// relative speed in m/s rounded half to even; hits that round below 8 (under 7.5 m/s) cost
// nothing. Contacts on any other shape, even later points of the same collision on "COLL", never
// count. The event is raised synchronously inside the physics callback, only while someone
// listens; damage is a whole number carried as a float. There is no damage limit or wreck.

#include "core/game_event.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class CarDamage : public Behaviour {
 public:
  RL_COMPONENT(CarDamage)

  static constexpr const char* kDamageShape = "COLL";
  static constexpr float kMinDamage = 8;

  static inline GameEvent<CarDamage, float> _OnDamage{"CarDamage._OnDamage"};

  int LevelBonus = 0;  // coins a finished challenge level pays with this vehicle, before damage

  void OnCollisionEnter(const Collision& collision) override;

  static void Reflect(TypeBuilder<CarDamage>& t) {
    t.Field("LevelBonus", &CarDamage::LevelBonus, "coins");
  }
};

}  // namespace rl
