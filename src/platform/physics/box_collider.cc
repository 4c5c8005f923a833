/*
 * Turns the centre and size fields into a Bullet box shape, its offset and its volume, with the
 * object's scale already applied.
 */
#include "platform/physics/box_collider.h"

#include <cmath>

#include "platform/physics/physics_world_impl.h"

namespace rl {

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  ReflectCollider(t);
  t.Field("center", &BoxCollider::center_, "m").Field("size", &BoxCollider::size_, "m");
}

ShapeParams BoxCollider::Params() const {
  return {{center_.x, center_.y, center_.z, size_.x, size_.y, size_.z}};
}

void BoxCollider::Build(const Vector3& scale, BuiltShape& out) const {
  const btVector3 half(std::fabs(size_.x * scale.x) * 0.5f, std::fabs(size_.y * scale.y) * 0.5f,
                       std::fabs(size_.z * scale.z) * 0.5f);
  // The test is negated so that a NaN extent, like a zero one, leaves out untouched.
  if (!(half.x() > 0 && half.y() > 0 && half.z() > 0)) return;
  auto box = std::make_unique<btBoxShape>(half);
  // Bullet keeps the margin inside a box; a thin box must still have a core left.
  box->setMargin(std::min(0.04f, 0.5f * half[half.minAxis()]));
  out.shape = std::move(box);
  out.offset.setOrigin(ToBt(Vector3::Scale(center_, scale)));
  // Half edges bring in the factor 8: a 2 x 1 x 4 box has halves 1, 0.5 and 2, giving 8.
  out.volume = 8 * half.x() * half.y() * half.z();
}

}  // namespace rl
