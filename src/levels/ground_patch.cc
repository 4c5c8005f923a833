#include "levels/ground_patch.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/rigidbody.h"

namespace rl {

bool GroundPatch::Contains(const Vector3& world) const {
  const Transform& t = transform();
  // Undo the rotation and position only: the box is in metres whatever the object's scale.
  const Vector3 local = Quaternion::Inverse(t.rotation()) * (world - t.position()) - center;
  return std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.y) <= size.y * 0.5f &&
         std::fabs(local.z) <= size.z * 0.5f;
}

void GroundPatch::FixedUpdate() {
  Engine* engine = gameObject()->engine();
  if (--until_rescan_ <= 0) {
    until_rescan_ = kRescanSteps;
    // Unchanged since the last look-up: it would find the very same wheels.
    if (!scanned_ || engine->structure_version() != scanned_version_) {
      scanned_ = true;
      scanned_version_ = engine->structure_version();
      wheels_.clear();  // keeps its room: a rescan of the same vehicle allocates nothing
      engine->ForEachObjectOfType<WheelCollider>(
          [this](WheelCollider* w) { wheels_.emplace_back(w); });
    }
  }
  for (const Handle<WheelCollider>& handle : wheels_) {
    WheelCollider* wheel = handle.get();
    if (!wheel || !wheel->isActiveAndEnabled() || !Contains(wheel->worldPosition())) continue;
    wheel->SetSurface(grip, drag);
    Rigidbody* body = wheel->vehicleBody();
    if (bodyDrag > 0 && body && !body->isKinematic)
      body->AddForce(body->velocity() * (-0.25f * bodyDrag * body->mass));
  }
}

}  // namespace rl
