/*
 * Reduces each new collision to one whole damage number, or drops it at the first failed test.
 */
#include "vehicle/car_damage.h"

#include "core/mathf.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"

namespace rl {

void CarDamage::OnCollisionEnter(const Collision& collision) {
  if (collision.contacts.empty()) return;
  const Collider* own = collision.contacts.front().thisCollider;
  if (!own || own->gameObject()->name() != kDamageShape) return;
  // Rounding before the threshold lets 7.6 count as 8, while 7.4 becomes 7 and is dropped.
  const float damage = mathf::RoundHalfEven(collision.relativeVelocity.magnitude());
  if (damage < kMinDamage) return;
  _OnDamage.Raise(damage);
}

}  // namespace rl
