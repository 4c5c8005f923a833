/*
 * Measures the rectangle spanned by the wheels once in Start, then hands the ParticleField a blob
 * from LateUpdate. LateUpdate places nothing until Start has found a wheel, since the footprint
 * and tyre radius come from there. The ground plane is kept between frames, so a vehicle in the
 * air still has a surface to measure its height from.
 */
#include "vehicle/vehicle_shadow.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/particle_field.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/car_controller.h"

namespace rl {
namespace {

Vector3 Capped(const Vector3& v, float most) {
  const float m = v.magnitude();
  return m > most ? v * (most / m) : v;
}

}  // namespace

void VehicleShadow::Start() {
  const CarController* car = gameObject()->GetComponent<CarController>();
  if (!car) return;
  const Transform& root = transform();
  float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  bool any = false;
  for (const _Wheel& w : car->wheels) {
    const WheelCollider* wheel = w.wc.get();
    if (!wheel) continue;
    const Vector3 mount = root.InverseTransformPoint(wheel->transform().position());
    // With a mount at x = -0.8, a rim offset of 0.1 and a width of 0.2, outer is 1.0 and x becomes
    // -1.0. A negative offset counts as 0, so it does not narrow the footprint.
    const float outer =
        std::fabs(mount.x) + std::max(0.0f, wheel->rimOffset()) + wheel->wheelWidth() * 0.5f;
    const float x = mount.x < 0 ? -outer : outer;
    // The first wheel seeds the bounds and replaces the default radius, so the root's origin does
    // not stretch the rectangle.
    if (!any) {
      x0 = x1 = x;
      z0 = z1 = mount.z;
      radius_ = wheel->radius();
      any = true;
      continue;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    z0 = std::min(z0, mount.z);
    z1 = std::max(z1, mount.z);
    radius_ = std::max(radius_, wheel->radius());
  }
  if (!any) return;
  centre_ = {(x0 + x1) * 0.5f, (z0 + z1) * 0.5f};
  // The body stands out past the tyres, more at the ends; and the blob's soft rim lies beyond
  // the body, where it can be seen.
  half_ = {std::max(0.3f, (x1 - x0) * 0.5f) + kRim, (z1 - z0) * 0.5f + radius_ * 1.6f + kRim};
  measured_ = true;
}

void VehicleShadow::LateUpdate() {
  ParticleField* field = FindSystem<ParticleField>();
  const CarController* car = gameObject()->GetComponent<CarController>();
  // A display model stands on the garage's stand, which dresses it itself.
  if (!field || !car || !measured_ || car->garageMode) return;
  Vector3 points, normals, centres;
  int grounded = 0, wheels = 0;
  for (const _Wheel& w : car->wheels) {
    const WheelCollider* wheel = w.wc.get();
    if (!wheel || !wheel->isActiveAndEnabled()) continue;
    centres = centres + wheel->worldPosition();
    ++wheels;
    WheelHit hit;
    if (!wheel->GetGroundHit(&hit)) continue;
    points = points + hit.point;
    normals = normals + hit.normal;
    ++grounded;
  }
  // Normals that cancel out give no direction to normalise, so the previous plane stays in use.
  if (grounded > 0 && normals.sqrMagnitude() > 1e-6f) {
    plane_point_ = points / static_cast<float>(grounded);
    plane_normal_ = normals.normalized();
    touched_ = true;
  }
  if (!touched_ || wheels == 0) return;
  const Vector3 n = plane_normal_;
  const Vector3 mean_centre = centres / static_cast<float>(wheels);
  // Averages all active wheels, not just the grounded ones, so a vehicle on two wheels already
  // counts as partly raised.
  const float height = std::max(0.0f, Vector3::Dot(mean_centre - plane_point_, n) - radius_);
  if (height >= kFadeHeight) return;
  const Transform& t = transform();
  const Vector3 forward = Vector3::ProjectOnPlane(t.forward(), n);
  if (forward.sqrMagnitude() < 1e-6f) return;  // standing on its nose or tail
  const Vector3 middle = t.TransformPoint({centre_.x, 0, centre_.y});
  const float spread = 1 + 0.15f * height;
  // Away from the sun, as the body's own shadow falls: along the rays from kCastHeight up.
  const Vector3 sun = gameObject()->engine()->palette().toward_sun.normalized();
  Vector3 cast;
  // A sun direction of (0.6, 0.8, 0) scales to (-0.9, -1.2, 0), which leaves a 0.9 m shift on
  // level ground. The 0.1 limit keeps the divisor away from 0.
  if (sun.y > 0.1f) cast = Capped(Vector3::ProjectOnPlane(sun * (-kCastHeight / sun.y), n), 2.0f);
  ShadowBlob blob;
  blob.centre = middle - n * Vector3::Dot(middle - plane_point_, n) + cast;
  blob.normal = n;
  blob.forward = forward.normalized();
  blob.half_length = half_.y * spread;
  blob.half_width = half_.x * spread;
  // At 1.5 m the default 0.7 has halved to 0.35; it nears 0 towards kFadeHeight, so the early
  // return above causes no visible jump.
  blob.darkness = std::clamp(darkness, 0.0f, 1.0f) * (1 - height / kFadeHeight);
  field->PlaceBlob(blob);
}

}  // namespace rl
