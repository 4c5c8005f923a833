#pragma once
// A sphere; a non-uniform object scale uses its largest axis, so the sphere stays round.

#include "core/vector.h"
#include "platform/physics/collider.h"

namespace rl {

class SphereCollider final : public Collider {
 public:
  RL_COMPONENT(SphereCollider)
  static void Reflect(TypeBuilder<SphereCollider>& t);

  Vector3 center;       // m, object-local
  float radius = 0.5f;  // m, before the object's scale

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;
};

}  // namespace rl
