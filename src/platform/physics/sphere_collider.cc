/*
 * Builds a Bullet sphere from a local centre and radius; the radius follows the largest absolute
 * scale axis, while the centre is scaled per axis.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "platform/physics/physics_world_impl.h"

namespace rl {

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCollider(t);
  t.Field("center", &SphereCollider::center, "m").Field("radius", &SphereCollider::radius, "m");
}

ShapeParams SphereCollider::Params() const {
  return {{center.x, center.y, center.z, radius}};
}

void SphereCollider::Build(const Vector3& scale, BuiltShape& out) const {
  const float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  const float r = radius * s;
  // The negated test also rejects a NaN radius, leaving out without a new shape.
  if (!(r > 0)) return;
  out.shape = std::make_unique<btSphereShape>(r);
  out.offset.setOrigin(ToBt(Vector3::Scale(center, scale)));
  out.volume = 4.0f / 3.0f * mathf::kPi * r * r * r;
}

}  // namespace rl
