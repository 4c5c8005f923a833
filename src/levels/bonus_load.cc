/*
 * Frees a bonus level's load for physics when a mission starts, and reports its contacts with the
 * ground through a static event.
 */
#include "levels/bonus_load.h"

#include "core/log.h"
#include "levels/dorse.h"
#include "levels/load_item.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"

namespace rl {

void BonusLoad::OnEnable() {
  Dorse::_Mission_OnStart.Add(this, &BonusLoad::Dorse__Mission_OnStart);
}

void BonusLoad::OnDisable() {
  Dorse::_Mission_OnStart.Remove(this, &BonusLoad::Dorse__Mission_OnStart);
}

void BonusLoad::Dorse__Mission_OnStart(int /*missionId*/, GameObject* /*finishTarget*/) {
  Log::Info("Connect");
  if (Rigidbody* body = GetComponent<Rigidbody>()) {
    // Gravity and contacts can move the body only once it stops being kinematic.
    body->set_isKinematic(false);
    body->set_useGravity(true);
    body->ResetCenterOfMass();
  }
}

void BonusLoad::OnCollisionEnter(const Collision& collision) {
  // Contacts with anything not tagged as ground, such as other cargo, are ignored.
  if (!collision.gameObject || !collision.gameObject->CompareTag(LoadItem::kGroundTag)) return;
  if (_OnErrorBonus.HasSubscribers()) _OnErrorBonus.Raise();
}

}  // namespace rl
