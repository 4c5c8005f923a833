/*
 * Moves and turns a camera rig after its target. Each engine callback runs FollowTarget only when
 * updateType names it, so the rig takes its steps from one place. The target search also runs from
 * Update, whatever the update type.
 */
#include "cameras/auto_cam.h"

#include "core/mathf.h"
#include "core/quaternion.h"
#include "platform/engine/time.h"

namespace rl {
namespace {

// Turns a toward b by the fraction t of the angle between them (both about unit length).
Vector3 SlerpDirection(const Vector3& a, const Vector3& b, float t) {
  t = mathf::Clamp01(t);
  // Directions this close give no dependable rotation axis, so they are blended directly.
  if (Vector3::Angle(a, b) < 1e-3f) return Vector3::Lerp(a, b, t);
  return Quaternion::Slerp(Quaternion::Identity(), Quaternion::FromToRotation(a, b), t) * a;
}

}  // namespace

// A null target still sets en, but FollowTarget does nothing until a target exists.
void AutoCam::_SetTarget(GameObject* trgt) {
  target = trgt;
  targetRigidbody = trgt ? trgt->GetComponent<Rigidbody>() : nullptr;
  en = true;
}

void AutoCam::Start() {
  if (GameObject* t = target.get()) targetRigidbody = t->GetComponent<Rigidbody>();
}

void AutoCam::FindTargetIfLost() {
  if (!autoTargetPlayer) return;
  const GameObject* t = target.get();
  if (t && t->activeInHierarchy()) return;
  if (GameObject* player = GameObject::FindWithTag("Player")) target = player;
}

void AutoCam::FixedUpdate() {
  FindTargetIfLost();
  if (updateType == UpdateType::kFixedUpdate) FollowTarget(Time::deltaTime());
}

void AutoCam::Update() {
  FindTargetIfLost();
}

void AutoCam::LateUpdate() {
  if (updateType == UpdateType::kLateUpdate) FollowTarget(Time::deltaTime());
}

void AutoCam::ManualUpdate() {
  FindTargetIfLost();
  if (updateType == UpdateType::kManualUpdate) FollowTarget(Time::deltaTime());
}

void AutoCam::FollowTarget(float dt) {
  GameObject* t = target.get();
  if (dt <= 0 || !en || !t) return;
  Transform& rig = transform();
  const Transform& tt = t->transform();
  Vector3 forward = tt.forward();
  Vector3 up = tt.up();
  if (followVelocity) {
    if (const Rigidbody* body = targetRigidbody.get();
        body && body->velocity().magnitude() > targetVelocityLowerLimit)
      forward = body->velocity().normalized();
    up = Vector3::Up();
  }
  const Vector3 p = rig.position();
  // The clamp stops a long frame from carrying the rig past the target.
  rig.set_position(p + (tt.position() - p) * mathf::Clamp01(moveSpeed * dt));
  if (!followTilt) {
    forward.y = 0;
    // A target facing straight up or down has no heading once flattened, so the rig keeps its own.
    if (forward.sqrMagnitude() < 1e-12f) forward = rig.forward();
  }
  // Uses rollUp from the step before; the new value takes effect on the next step.
  const Quaternion look = Quaternion::LookRotation(forward, rollUp);
  rollUp = rollSpeed > 0 ? SlerpDirection(rollUp, up, rollSpeed * dt) : Vector3::Up();
  rig.set_rotation(Quaternion::Lerp(rig.rotation(), look, turnSpeed * Time::fixedDeltaTime()));
}

}  // namespace rl
