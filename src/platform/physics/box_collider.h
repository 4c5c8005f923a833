#pragma once
// An axis-aligned box in the object's frame.

#include "core/vector.h"
#include "platform/physics/collider.h"

namespace rl {

class BoxCollider final : public Collider {
 public:
  RL_COMPONENT(BoxCollider)
  static void Reflect(TypeBuilder<BoxCollider>& t);

  Vector3 center;                 // m, object-local offset of the box centre
  Vector3 size = Vector3::One();  // m, full edge lengths before the object's scale

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;
};

}  // namespace rl
