#pragma once
// An axis-aligned box in the object's frame.

#include "core/vector.h"
#include "platform/physics/collider.h"

namespace rl {

class BoxCollider final : public Collider {
 public:
  RL_COMPONENT(BoxCollider)
  static void Reflect(TypeBuilder<BoxCollider>& t);

  // m, object-local offset of the box centre.
  const Vector3& center() const { return center_; }
  void set_center(const Vector3& c) {
    center_ = c;
    FieldsEdited();
  }
  // m, full edge lengths before the object's scale.
  const Vector3& size() const { return size_; }
  void set_size(const Vector3& s) {
    size_ = s;
    FieldsEdited();
  }

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::One();
};

}  // namespace rl
