#pragma once
// The auto-follow rig on a driving scene's "CamKit": moves its object after the target and turns
// it to look along the target's forward direction (or its velocity), with a smoothed roll.
// Inert (en = false) from scene start until _SetTarget, which the vehicle spawner calls with the
// spawned vehicle; until then the rig stays where the scene put it.
//
// While autoTargetPlayer is on and the target is missing or inactive, every physics step and
// every frame the object tagged "Player" becomes the target (without its body and without
// switching the rig on).
//
// At its update moment, with that moment's dt (frame time, or the fixed step):
//   position += (target - position) × clamp(moveSpeed × dt, 0, 1)
//   look     along the target's forward (up = target's up), or along its velocity above
//            targetVelocityLowerLimit m/s when followVelocity (up = world up); flattened to the
//            horizontal when followTilt is off; rolled about rollUp
//   rollUp   slerped toward the wanted up by rollSpeed × dt (world up when rollSpeed <= 0)
//   rotation nlerped toward the look rotation by turnSpeed × the fixed step length, whatever
//            the update moment.

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/rigidbody.h"

namespace rl {

class AutoCam : public Behaviour {
 public:
  RL_COMPONENT(AutoCam)

  enum class UpdateType {
    kFixedUpdate = 0,   // every physics step
    kLateUpdate = 1,    // once per frame, after all other frame work
    kManualUpdate = 2,  // only through ManualUpdate()
  };

  Handle<GameObject> target;
  Handle<Rigidbody> targetRigidbody;  // taken from the target by _SetTarget (and at Start)
  bool en = false;                    // true after _SetTarget; the rig moves only then
  bool autoTargetPlayer = true;
  UpdateType updateType = UpdateType::kFixedUpdate;
  float moveSpeed = 5;                 // 1/s, position follow rate
  float turnSpeed = 1;                 // 1/s of fixed-step time, rotation follow rate
  float rollSpeed = 0.2f;              // 1/s, rate at which rollUp follows the target's up
  bool followVelocity = false;         // look along the velocity instead of the forward axis
  bool followTilt = true;              // false: the look direction is kept horizontal
  float targetVelocityLowerLimit = 3;  // m/s above which the velocity direction is used
  Vector3 rollUp = Vector3::Up();      // the rig's current up vector

  // Follow trgt from now on: target, its body, en = true.
  void _SetTarget(GameObject* trgt);
  // One follow step with the frame time, for updateType kManualUpdate.
  void ManualUpdate();

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;

  static void Reflect(TypeBuilder<AutoCam>& t) {
    t.Field("target", &AutoCam::target)
        .Field("targetRigidbody", &AutoCam::targetRigidbody)
        .Field("en", &AutoCam::en)
        .Field("autoTargetPlayer", &AutoCam::autoTargetPlayer)
        .Field("updateType", &AutoCam::updateType, "0 fixed, 1 late, 2 manual")
        .Field("moveSpeed", &AutoCam::moveSpeed, "1/s")
        .Field("turnSpeed", &AutoCam::turnSpeed, "1/s")
        .Field("rollSpeed", &AutoCam::rollSpeed, "1/s")
        .Field("followVelocity", &AutoCam::followVelocity)
        .Field("followTilt", &AutoCam::followTilt)
        .Field("targetVelocityLowerLimit", &AutoCam::targetVelocityLowerLimit, "m/s")
        .Field("rollUp", &AutoCam::rollUp)
        .Method("ManualUpdate", &AutoCam::ManualUpdate);
  }

 private:
  void FindTargetIfLost();
  void FollowTarget(float dt);
};

}  // namespace rl
