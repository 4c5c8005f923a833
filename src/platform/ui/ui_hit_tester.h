#pragma once
// What lies under a screen point: UISystem asks this for the nearest touch area along the UI
// camera's ray. The physics implementation casts against enabled colliders; tests of the
// routing alone may stand in their own.

#include <cstdint>

#include "platform/engine/camera.h"

namespace rl {

class GameObject;

class UIHitTester {
 public:
  virtual ~UIHitTester() = default;
  // The object of the nearest enabled touch area on a layer of layer_mask hit by ray within
  // max_distance; nullptr when nothing is hit.
  virtual GameObject* Raycast(const Ray& ray, float max_distance, uint32_t layer_mask) = 0;
};

}  // namespace rl
