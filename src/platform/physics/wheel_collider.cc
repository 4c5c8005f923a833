/*
 * Holds the wheel's settings and the state left by the last physics step, and answers queries from
 * them; the forces are computed in WheelSolver, which writes spin, spring travel and ground
 * contact straight into the private fields. Awake and Reinitialize both go through ResetState,
 * which derives the inertia the solver then uses. Build supplies only the rim's collision shape,
 * and the wheel's pose follows from the mount transform, travel, steer and spin.
 */
#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "platform/engine/state_hasher.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigidbody.h"

namespace rl {

void WheelCollider::Reflect(TypeBuilder<WheelCollider>& t) {
  ReflectCollider(t);
  t.Field("mass", &WheelCollider::mass, "kg")
      .Field("radius", &WheelCollider::radius_, "m")
      .Field("wheelWidth", &WheelCollider::wheel_width_, "m")
      .Field("springLength", &WheelCollider::springLength, "m")
      .Field("springMaxForce", &WheelCollider::springMaxForce, "N")
      .Field("damper", &WheelCollider::damper, "N·s/m")
      .Field("rimOffset", &WheelCollider::rim_offset_, "m")
      .Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance, "m")
      .Field("rollingResistance", &WheelCollider::rollingResistance)
      .Field("maxSpinSpeed", &WheelCollider::maxSpinSpeed, "rad/s")
      .Field("forwardFriction", &WheelCollider::forwardFriction)
      .Field("sidewaysFriction", &WheelCollider::sidewaysFriction)
      .Field("groundRays", &WheelCollider::groundRays, "1..5")
      .Field("groundRayAngle", &WheelCollider::groundRayAngle, "degrees")
      .Field("visual", &WheelCollider::visual)
      .Method("Reinitialize", &WheelCollider::Reinitialize);
}

void WheelCollider::Awake() {
  ResetState();
}

// Torques, steer angle and surface values are left alone, so controls already set survive a
// restart.
void WheelCollider::ResetState() {
  // With the defaults, 20 kg × 0.35² gives 2.45 kg·m². A later change of mass or radius leaves
  // this value stale until the next reset.
  inertia_ = std::max(mass, 0.0f) * radius_ * radius_;
  spin_ = 0;
  spin_angle_ = 0;
  travel_ = std::max(springLength, 0.0f);
  grounded_ = false;
  hit_ = WheelHit{};
  ground_collider_.reset();
  ground_ = nullptr;
}

void WheelCollider::SetSurface(float grip, float drag) {
  // Grip 0.6 followed by 0.8 leaves 0.6; the clamp keeps a call from raising grip above plain
  // ground.
  surface_grip_ = std::min(surface_grip_, std::clamp(grip, 0.0f, 1.0f));
  surface_drag_ = std::max(surface_drag_, std::max(drag, 0.0f));
}

void WheelCollider::HashState(StateHasher& h) const {
  h.Add(motor_torque_);
  h.Add(brake_torque_);
  h.Add(steer_angle_);
  h.Add(inertia_);
  h.Add(spin_);
  h.Add(spin_angle_);
  h.Add(travel_);
  h.Add(grounded_);
  h.Add(hit_.point);
  h.Add(hit_.normal);
  h.Add(hit_.force);
  h.Add(hit_.forwardSlip);
  h.Add(hit_.sidewaysSlip);
  // The id is hashed because a pointer's value can differ between identical runs; 0 stands for no
  // ground.
  h.Add(ground_ ? ground_->id : 0u);
  h.Add(last_brake_);
}

void WheelCollider::Reinitialize() {
  ResetState();
  Refresh();
}

bool WheelCollider::GetGroundHit(WheelHit* hit) const {
  if (!grounded_) return false;
  if (hit) {
    *hit = hit_;
    // The solver does not fill hit_.collider, so it is resolved from the handle at the time of the
    // call.
    hit->collider = ground_collider_.get();
  }
  return true;
}

float WheelCollider::rpm() const {
  return spin_ * 60.0f / (2.0f * mathf::kPi);
}

bool WheelCollider::springOverExtended() const {
  // The solver clamps travel to 0..springLength, so full extension is reached exactly. With a
  // zero-length spring this and springBottomedOut() are both true.
  return travel_ >= std::max(springLength, 0.0f);
}

bool WheelCollider::springBottomedOut() const {
  return travel_ <= 0;
}

Vector3 WheelCollider::up() const {
  return transform().up();
}

Vector3 WheelCollider::worldPosition() const {
  return CentreAt(transform().rotation());
}

Vector3 WheelCollider::CentreAt(const Quaternion& mount_rotation) const {
  // The mount's world rotation is walked up once for both axes (it runs several times a step).
  const Vector3 right = mount_rotation * Vector3::Right();
  const Vector3 up = mount_rotation * Vector3::Up();
  // side_ flips the offset: 0.1 m moves a left wheel 0.1 m towards -X.
  return transform().position() + right * (side_ * rim_offset_) - up * travel_;
}

void WheelCollider::GetWorldPose(Vector3* position, Quaternion* rotation) const {
  const Quaternion mount = transform().rotation();
  if (position) *position = CentreAt(mount);
  // The rightmost turn applies first: spin about the axle, then steer, then the mount. Swapping
  // spin and steer would tilt the steering axis as the wheel rolls.
  if (rotation)
    *rotation = mount * Quaternion::AngleAxis(steer_angle_, Vector3::Up()) *
                Quaternion::AngleAxis(spin_angle_, Vector3::Right());
}

ShapeParams WheelCollider::Params() const {
  return {{radius_, wheel_width_, rim_offset_}};
}

void WheelCollider::Build(const Vector3& scale, BuiltShape& out) const {
  // The rim: a cylinder along the axle at the mount, unscaled (the tyre size is in metres).
  (void)scale;
  const float r = std::max(radius_, 0.01f);
  const float half_width = std::max(wheel_width_, 0.02f) * 0.5f;
  auto rim = std::make_unique<btCylinderShapeX>(btVector3(half_width, r, r));
  // The margin stays within half the half-width, so a thin rim keeps a core: at the 0.02 m minimum
  // width it is 0.005 m.
  rim->setMargin(std::min(0.04f, 0.5f * half_width));
  out.shape = std::move(rim);
  out.volume = mathf::kPi * r * r * 2 * half_width;
}

}  // namespace rl
