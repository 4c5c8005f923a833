/*
 * Spans an axle model between two wheel mounts each frame and keeps the housing at its middle,
 * doing nothing if an object is missing.
 */
#include "vehicle/differential.h"

#include "vehicle/suspension_system.h"

namespace rl {

void Differential::Update() {
  GameObject *left = LEFT.get(), *right = RIGHT.get(), *spring = SPRING.get(),
             *center = CENTER.get();
  if (!left || !right || !spring || !center) return;
  const Vector3 l = left->transform().position();
  const Vector3 r = right->transform().position();
  transform().set_position(l);
  const float d = Vector3::Distance(l, r);
  spring->transform().set_localScale({d / kRigModelLength, 1, 1});
  // Local Z is the axle direction once LookAt() below has turned this object.
  center->transform().set_localPosition({0, 0, d * 0.5f});
  spring->transform().set_position(l);
  transform().LookAt(r);
}

}  // namespace rl
