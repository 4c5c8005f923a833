#pragma once
// A capsule: a cylinder with hemispherical ends along one object axis.

#include "core/vector.h"
#include "platform/physics/collider.h"

namespace rl {

class CapsuleCollider final : public Collider {
 public:
  RL_COMPONENT(CapsuleCollider)
  static void Reflect(TypeBuilder<CapsuleCollider>& t);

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
  // m, end to end including both caps; never less than 2 × radius.
  float height() const { return height_; }
  void set_height(float h) {
    height_ = h;
    FieldsEdited();
  }
  // Axis of the capsule: 0 = X, 1 = Y, 2 = Z.
  int direction() const { return direction_; }
  void set_direction(int axis) {
    direction_ = axis;
    FieldsEdited();
  }

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace rl
