/*
 * Applies the positions the component holds at Awake, then leaves later changes to
 * ApplyMovedSliders.
 */
#include "vehicle/radius_changer.h"

#include "vehicle/mechanic_tuning.h"

namespace rl {

void radiusChanger::Awake() {
  tempRadius = wheelRadius;
  tempSpringLength = springLength;
  // Recorded although no force is written here, so Update sees no change to apply.
  tempSpringStrength = springStrength;
  tempWheelOffse = wheelOfset;
  const float radius = CurrentRadius(), length = CurrentSpringLength(), offset = CurrentOffset();
  ForEachWheel([&](WheelCollider& w) {
    w.set_radius(radius);
    w.springLength = length;
    w.set_rimOffset(offset);
    ScaleWheelVisual(w, radius);
    w.Reinitialize();
  });
}

void radiusChanger::Update() {
  ApplyMovedSliders(*this);
}

}  // namespace rl
