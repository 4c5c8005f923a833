/*
 * Switches a cargo item's gravity off briefly when its mission starts, and reports its first
 * ground contact; the coll flag guards only the report.
 */
#include "levels/load_item.h"

#include "levels/dorse.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"

namespace rl {

void LoadItem::Start() {
  Dorse::_Mission_OnStart.Add(this, &LoadItem::Dorse__Mission_OnStart);
}

void LoadItem::OnDestroy() {
  Dorse::_Mission_OnStart.Remove(this, &LoadItem::Dorse__Mission_OnStart);
}

void LoadItem::Dorse__Mission_OnStart(int missionId, GameObject* /*finishTarget*/) {
  const MissionKit* kit = GetComponent<MissionKit>();
  // The event reaches items of other missions too, so the ID selects this load.
  if (!kit || kit->missionID != missionId) return;
  if (Rigidbody* body = GetComponent<Rigidbody>()) body->set_useGravity(false);
  Invoke("InvokeGravity", kFloatSeconds);
}

void LoadItem::InvokeGravity() {
  if (Rigidbody* body = GetComponent<Rigidbody>()) {
    body->set_useGravity(true);
    body->ResetCenterOfMass();
  }
}

void LoadItem::OnCollisionEnter(const Collision& collision) {
  if (coll || !collision.gameObject || !collision.gameObject->CompareTag(kGroundTag)) return;
  if (_OnErrorMission.HasSubscribers()) _OnErrorMission.Raise(GetComponent<MissionKit>());
  // Set even when nobody listened, so a later subscriber is not told of this item's contact.
  coll = true;
}

}  // namespace rl
