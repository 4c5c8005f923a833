#include "vehicle/radius_changer.h"

#include "vehicle/mechanic_tuning.h"

namespace rl {

void radiusChanger::ApplyRadius() const {
  const float radius = CurrentRadius();
  ForEachWheel([&](WheelCollider& w) {
    w.radius = radius;
    w.Reinitialize();
    ScaleWheelVisual(w, radius);
  });
}

void radiusChanger::Awake() {
  tempRadius = wheelRadius;
  tempSpringLength = springLength;
  tempSpringStrength = springStrength;
  tempWheelOffse = wheelOfset;
  const float radius = CurrentRadius(), length = CurrentSpringLength(), offset = CurrentOffset();
  ForEachWheel([&](WheelCollider& w) {
    w.radius = radius;
    w.springLength = length;
    w.rimOffset = offset;
    ScaleWheelVisual(w, radius);
    w.Reinitialize();
  });
}

void radiusChanger::Update() {
  if (wheelRadius != tempRadius) {
    tempRadius = wheelRadius;
    ApplyRadius();
  }
  if (springLength != tempSpringLength) {
    tempSpringLength = springLength;
    const float length = CurrentSpringLength();
    ForEachWheel([&](WheelCollider& w) { w.springLength = length; });
  }
  if (springStrength != tempSpringStrength) {
    tempSpringStrength = springStrength;
    const float force = CurrentSpringForce();
    ForEachWheel([&](WheelCollider& w) { w.springMaxForce = force; });
  }
  if (wheelOfset != tempWheelOffse) {
    tempWheelOffse = wheelOfset;
    const float offset = CurrentOffset();
    ForEachWheel([&](WheelCollider& w) { w.rimOffset = offset; });
  }
}

}  // namespace rl
