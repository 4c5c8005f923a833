/*
 * Hands its own object to the JointConnector of a tagged zone that enters, which then does the
 * coupling.
 */
#include "levels/joint_pin.h"

#include "levels/joint_connector.h"
#include "platform/physics/collider.h"

namespace rl {

void JointPin::OnTriggerEnter(Collider& other) {
  GameObject* zone = other.gameObject();
  if (!zone || !zone->CompareTag(kConnectorTag)) return;
  if (JointConnector* connector = zone->GetComponent<JointConnector>())
    connector->OnConnectJoint(gameObject());
}

}  // namespace rl
