#pragma once
// Touch areas are physics colliders: the nearest enabled collider on the ray, trigger or not.

#include "platform/ui/ui_hit_tester.h"

namespace rl {

class PhysicsHitTester final : public UIHitTester {
 public:
  GameObject* Raycast(const Ray& ray, float max_distance, uint32_t layer_mask) override;
};

}  // namespace rl
