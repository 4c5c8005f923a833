/*
 * Answers a UI ray with the game object that owns the collider hit; triggers count, and a miss
 * gives null.
 */
#include "platform/ui/physics_hit_tester.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace rl {

GameObject* PhysicsHitTester::Raycast(const Ray& ray, float max_distance, uint32_t layer_mask) {
  RaycastHit hit;
  if (!Physics::Raycast(ray, &hit, max_distance, layer_mask, QueryTriggerInteraction::kCollide))
    return nullptr;
  return hit.collider ? hit.collider->gameObject() : nullptr;
}

}  // namespace rl
