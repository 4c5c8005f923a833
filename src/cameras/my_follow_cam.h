#pragma once
// A plain position follower: every physics step its object moves toward the target's position
// by the fraction clamp(dt × speed, 0, 1) of the gap, so dt × speed >= 1 snaps onto the target.
// It never turns; the camera below it keeps the angle the scene gave it.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class myFollowCam : public Behaviour {
 public:
  RL_COMPONENT(myFollowCam)

  Handle<GameObject> target;  // set in the scene
  float speed = 0;            // 1/s, fraction of the gap closed per second

  void FixedUpdate() override;

  static void Reflect(TypeBuilder<myFollowCam>& t) {
    t.Field("target", &myFollowCam::target).Field("speed", &myFollowCam::speed, "1/s");
  }
};

}  // namespace rl
