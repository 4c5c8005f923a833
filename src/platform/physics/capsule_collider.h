#pragma once
// A capsule: a cylinder with hemispherical ends along one object axis.

#include "core/vector.h"
#include "platform/physics/collider.h"

namespace rl {

class CapsuleCollider final : public Collider {
 public:
  RL_COMPONENT(CapsuleCollider)
  static void Reflect(TypeBuilder<CapsuleCollider>& t);

  Vector3 center;       // m, object-local
  float radius = 0.5f;  // m, before the object's scale
  float height = 2.0f;  // m, end to end including both caps; never less than 2 × radius
  int direction = 1;    // axis of the capsule: 0 = X, 1 = Y, 2 = Z

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;
};

}  // namespace rl
