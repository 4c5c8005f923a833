/*
 * Turns centre, radius, height and axis into a Bullet capsule with its offset and volume, with the
 * object's scale already applied.
 */
#include "platform/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "platform/physics/physics_world_impl.h"

namespace rl {

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  ReflectCollider(t);
  t.Field("center", &CapsuleCollider::center_, "m")
      .Field("radius", &CapsuleCollider::radius_, "m")
      .Field("height", &CapsuleCollider::height_, "m")
      .Field("direction", &CapsuleCollider::direction_, "0 = X, 1 = Y, 2 = Z");
}

ShapeParams CapsuleCollider::Params() const {
  return {{center_.x, center_.y, center_.z, radius_, height_, static_cast<float>(direction_)}};
}

void CapsuleCollider::Build(const Vector3& scale, BuiltShape& out) const {
  // An axis out of range goes to the nearest valid one: -1 builds along X, 7 along Z.
  const int axis = std::clamp(direction_, 0, 2);
  const float sx = std::fabs(scale.x), sy = std::fabs(scale.y), sz = std::fabs(scale.z);
  // The radius scales with the larger of the two cross axes, the length with the capsule's own.
  const float along = axis == 0 ? sx : axis == 1 ? sy : sz;
  const float across = axis == 0   ? std::max(sy, sz)
                       : axis == 1 ? std::max(sx, sz)
                                   : std::max(sx, sy);
  const float r = radius_ * across;
  if (!(r > 0)) return;
  // Bullet wants the length without the caps. Radius 0.5 and height 2, scaled by 2 along and 1
  // across, give 4 - 1 = 3. Scaled by 1 along and 3 across, r is 1.5 and 2 - 3 is clamped to 0,
  // which leaves a sphere.
  const float cylinder = std::max(0.0f, height_ * along - 2 * r);
  if (axis == 0)
    out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
  else if (axis == 1)
    out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
  else
    out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
  out.offset.setOrigin(ToBt(Vector3::Scale(center_, scale)));
  out.volume = mathf::kPi * r * r * cylinder + 4.0f / 3.0f * mathf::kPi * r * r * r;
}

}  // namespace rl
