#pragma once
// A sphere; a non-uniform object scale uses its largest axis, so the sphere stays round.

#include "core/vector.h"
#include "platform/physics/collider.h"

namespace rl {

class SphereCollider final : public Collider {
 public:
  RL_COMPONENT(SphereCollider)
  static void Reflect(TypeBuilder<SphereCollider>& t);

  // m, object-local.
  const Vector3& center() const { return center_; }
  void set_center(const Vector3& c) {
    center_ = c;
    FieldsEdited();
  }
  // m, before the object's scale.
  float radius() const { return radius_; }
  void set_radius(float r) {
    radius_ = r;
    FieldsEdited();
  }

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

}  // namespace rl
