/*
 * Makes a box of soft ground act on wheels inside it. Each fixed step it sets their grip and drag
 * and slows their vehicle's body; while enabled it is also listed in GroundMap.
 */
#include "levels/ground_patch.h"

#include <cmath>

#include "levels/ground_map.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace rl {

bool GroundPatch::Contains(const Vector3& world) const {
  const Transform& t = transform();
  // Undo the rotation and position only: the box is in metres whatever the object's scale.
  const Vector3 local = Quaternion::Inverse(t.rotation()) * (world - t.position()) - center;
  // Half extents, edges included: a size.x of 4 holds local x from -2 to 2.
  return std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.y) <= size.y * 0.5f &&
         std::fabs(local.z) <= size.z * 0.5f;
}

void GroundPatch::OnEnable() {
  if (Engine* engine = gameObject()->engine()) GroundMap::Of(*engine).Add(*this);
}

void GroundPatch::OnDisable() {
  // Uses Existing so that a removal never creates a map.
  if (Engine* engine = gameObject()->engine())
    if (GroundMap* map = GroundMap::Existing(*engine)) map->Remove(*this);
}

void GroundPatch::FixedUpdate() {
  for (WheelCollider* wheel : PhysicsWorld::Of(*gameObject()->engine()).Wheels()) {
    if (!wheel->isActiveAndEnabled() || !Contains(wheel->worldPosition())) continue;
    wheel->SetSurface(grip, drag);
    Rigidbody* body = wheel->vehicleBody();
    // Each wheel inside adds a quarter of the drag: with bodyDrag 0.8 at 5 m/s, four wheels slow
    // the body by 4 m/s² and two by 2, whatever its mass.
    if (bodyDrag > 0 && body && !body->isKinematic())
      body->AddForce(body->velocity() * (-0.25f * bodyDrag * body->mass()));
  }
}

}  // namespace rl
