/*
 * Closes part of the gap to a target each step; speed 5 at 0.02 s covers a tenth of it.
 */
#include "cameras/my_follow_cam.h"

#include "core/mathf.h"
#include "platform/engine/time.h"

namespace rl {

void myFollowCam::FixedUpdate() {
  GameObject* t = target.get();
  if (!t) return;
  const Vector3 p = transform().position();
  const float k = mathf::Clamp01(Time::deltaTime() * speed);
  transform().set_position(p + (t->transform().position() - p) * k);
}

}  // namespace rl
