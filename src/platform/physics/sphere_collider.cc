/*
 * Turns the centre, radius and object scale into a Bullet sphere with its offset and volume.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "platform/physics/physics_world_impl.h"

namespace rl {

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCollider(t);
  t.Field("center", &SphereCollider::center_, "m").Field("radius", &SphereCollider::radius_, "m");
}

ShapeParams SphereCollider::Params() const {
  return {{center_.x, center_.y, center_.z, radius_}};
}

void SphereCollider::Build(const Vector3& scale, BuiltShape& out) const {
  // Signs are dropped and the largest axis wins: radius 0.5 at scale (1, -3, 2) gives 1.5.
  const float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  const float r = radius_ * s;
  // The negated test refuses NaN as well as zero and negative radii, leaving out untouched.
  if (!(r > 0)) return;
  out.shape = std::make_unique<btSphereShape>(r);
  out.offset.setOrigin(ToBt(Vector3::Scale(center_, scale)));
  out.volume = 4.0f / 3.0f * mathf::kPi * r * r * r;
}

}  // namespace rl
