/*
 * Couples a waiting trailer to the vehicle pin that reached it: trailer and vehicle body are
 * checked before anything changes, then mission start, move, hinge and clean-up run in one call.
 */
#include "levels/joint_connector.h"

#include "core/log.h"
#include "levels/dorse.h"
#include "platform/physics/rigidbody.h"

namespace rl {

void JointConnector::OnConnectJoint(GameObject* pin) {
  GameObject* trailer = dorse.get();
  Rigidbody* body = pin ? pin->GetComponentInParent<Rigidbody>() : nullptr;
  if (!trailer || !body) {
    Log::Error("JointConnector: no trailer or no vehicle body at the pin; nothing coupled");
    return;
  }
  Dorse* d = trailer->GetComponent<Dorse>();
  if (d) d->OnStartMission();
  // Taken before the trailer moves, since afterwards it would be zero: pin at x 10 and trailer at
  // x 7 give 3, added to each cargo item's x.
  const Vector3 offset = pin->transform().position() - trailer->transform().position();
  trailer->transform().set_position(pin->transform().position());
  if (d)
    for (const Handle<GameObject>& item : d->cargo)
      if (GameObject* o = item.get())
        o->transform().set_position(o->transform().position() + offset);
  if (HingeJoint* hitch = kasaJoint.get()) hitch->set_connectedBody(Handle<Rigidbody>(body));
  if (GameObject* flag = pointFlag.get()) flag->SetActive(false);
  GameObject::Destroy(gameObject());
}

}  // namespace rl
