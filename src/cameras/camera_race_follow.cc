/*
 * Each step turns the target's pose and speed into one smoothed camera pose. Heading and height
 * resume from the camera's own transform, while the distance and both damper velocities persist in
 * fields. The look-at comes last because it aims from the position just set.
 */
#include "cameras/camera_race_follow.h"

#include <cmath>

#include "core/mathf.h"
#include "platform/engine/time.h"

namespace rl {

void CameraRaceFollow::SetTargetStart(GameObject* _target) {
  target = _target;
  parentRigidbody = _target ? _target->GetComponent<Rigidbody>() : nullptr;
}

void CameraRaceFollow::Awake() {
  Instance.Register(this);
}

void CameraRaceFollow::Start() {
  // Read once here, so a lookAtHeight changed after Start leaves the aim as it was.
  lookAtVector = {0, lookAtHeight, 0};
}

void CameraRaceFollow::FixedUpdate() {
  GameObject* t = target.get();
  if (!t) return;
  const float dt = Time::deltaTime();
  Transform& cam = transform();
  const Vector3 targetPos = t->transform().position();

  wantedHeight = targetPos.y + height;
  currentHeight = cam.position().y;
  wantedRotationAngle = t->transform().rotation().yaw();
  currentRotationAngle = cam.rotation().yaw();
  currentRotationAngle = mathf::SmoothDampAngle(currentRotationAngle, wantedRotationAngle,
                                                yVelocity, rotationSnapTime, mathf::kInfinity, dt);
  currentHeight = mathf::Lerp(currentHeight, wantedHeight, heightDamping * dt);
  wantedPosition = {targetPos.x, currentHeight, targetPos.z};

  const Rigidbody* body = parentRigidbody.get();
  const float speed = body ? body->velocity().magnitude() : 0.0f;
  usedDistance = mathf::SmoothDampAngle(usedDistance, distance + speed * distanceMultiplier,
                                        zVelocity, distanceSnapTime, mathf::kInfinity, dt);

  const float a = currentRotationAngle * mathf::kDeg2Rad;
  // Yaw 0 faces +z, so yaw 90 with usedDistance 20 gives the offset (-20, 0, 0), behind a target
  // facing +x.
  wantedPosition += Vector3{-usedDistance * std::sin(a), 0, -usedDistance * std::cos(a)};
  cam.set_position(wantedPosition);
  cam.LookAt(targetPos + lookAtVector, Vector3::Up());
}

}  // namespace rl
