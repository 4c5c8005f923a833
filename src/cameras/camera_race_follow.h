#pragma once
// A chase rig: keeps behind the target's heading, at a height above it, and pulls back with the
// target's speed. Moves and turns its own object every physics step; nothing happens while
// target is unset. A target without a rigid body counts as standing still (the distance then
// stays at `distance`).
//
// Per step, dt = the fixed step:
//   height   lerp(camera y, target y + height, heightDamping × dt)
//   heading  smooth-damped (yVelocity, rotationSnapTime) from the camera's yaw to the target's,
//            along the shorter arc, so turning through north swings 2 degrees, not 358
//   distance smooth-damped (zVelocity, distanceSnapTime) toward distance + speed ×
//            distanceMultiplier with the angle variant of the damper: the gap to the goal is
//            wrapped into -180..180 like an angle, harmless for distances under 180 m
//   place    (target x, height, target z) + (-d sin a, 0, -d cos a), then look at the target's
//            origin + lookAtVector with world up.
// The smoothing state (yVelocity, zVelocity, usedDistance) is kept while the rig is inactive.

#include "core/handle.h"
#include "core/singleton.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/rigidbody.h"

namespace rl {

class CameraRaceFollow : public Behaviour {
 public:
  RL_COMPONENT(CameraRaceFollow)

  static inline ::rl::Instance<CameraRaceFollow> Instance;  // the one created last

  Handle<GameObject> target;
  float distance = 20;                // m behind the target at rest
  float height = 5;                   // m above the target's origin
  float heightDamping = 2;            // 1/s
  float lookAtHeight = 0;             // m above the target's origin that the camera looks at
  Handle<Rigidbody> parentRigidbody;  // the target's body: source of its speed
  float rotationSnapTime = 0.3f;      // s
  float distanceSnapTime = 0;         // s
  float distanceMultiplier = 0;       // m of extra distance per m/s of target speed
  Vector3 lookAtVector;               // (0, lookAtHeight, 0), set at Start

  float usedDistance = 0;  // m, smoothed distance
  float wantedRotationAngle = 0;
  float currentRotationAngle = 0;  // degrees
  float wantedHeight = 0;
  float currentHeight = 0;
  Vector3 wantedPosition;
  float yVelocity = 0;  // degrees/s, heading damper state
  float zVelocity = 0;  // m/s, distance damper state

  // target = _target, parentRigidbody = its body (or none).
  void SetTargetStart(GameObject* _target);

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  static void Reflect(TypeBuilder<CameraRaceFollow>& t) {
    t.Field("target", &CameraRaceFollow::target)
        .Field("distance", &CameraRaceFollow::distance, "m")
        .Field("height", &CameraRaceFollow::height, "m")
        .Field("heightDamping", &CameraRaceFollow::heightDamping, "1/s")
        .Field("lookAtHeight", &CameraRaceFollow::lookAtHeight, "m")
        .Field("parentRigidbody", &CameraRaceFollow::parentRigidbody)
        .Field("rotationSnapTime", &CameraRaceFollow::rotationSnapTime, "s")
        .Field("distanceSnapTime", &CameraRaceFollow::distanceSnapTime, "s")
        .Field("distanceMultiplier", &CameraRaceFollow::distanceMultiplier, "s")
        .Field("usedDistance", &CameraRaceFollow::usedDistance, "m");
  }

 private:
  void OnDestroy() override { Instance.Unregister(this); }
};

}  // namespace rl
