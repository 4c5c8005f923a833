#pragma once
// A live wheel tuner without storage or screen: whatever writes its positions (the scene, a
// debug control) moves the wheels in the next frame. Its formulas differ from MechanicTuning's:
//   radius          minRadius + wheelRadius × maxRadius           (m)
//   spring length   springLength + minSpringLength                (m; no span constant)
//   spring force    (springStrength + 1.25) × minSpringStrength   (N; maxSpringStrength unused)
//   rim offset      wheelOfset × maxOffset                        (m)
// Awake applies radius (with re-initialisation), spring length, offset and the visuals' scale,
// but leaves the wheels' spring force as the template set it until springStrength changes;
// Update re-applies each position that changed since it was last applied.

#include <vector>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/physics/wheel_collider.h"

namespace rl {

class radiusChanger : public Behaviour {
 public:
  RL_COMPONENT(radiusChanger)

  static constexpr float kStrengthBase = 1.25f;

  std::vector<Handle<WheelCollider>> Wc;
  float wheelRadius = 0;
  float minRadius = 0, maxRadius = 0;  // m
  float springLength = 0;
  float minSpringLength = 0;  // m
  float springStrength = 0;
  float minSpringStrength = 0, maxSpringStrength = 0;  // N; the span is not used
  float wheelOfset = 0;
  float maxOffset = 0;  // m
  float tempRadius = 0, tempSpringLength = 0, tempSpringStrength = 0, tempWheelOffse = 0;

  float CurrentRadius() const { return minRadius + wheelRadius * maxRadius; }
  float CurrentSpringLength() const { return springLength + minSpringLength; }
  float CurrentSpringForce() const { return (springStrength + kStrengthBase) * minSpringStrength; }
  float CurrentOffset() const { return wheelOfset * maxOffset; }

  void Awake() override;
  void Update() override;

  static void Reflect(TypeBuilder<radiusChanger>& t) {
    t.Field("Wc", &radiusChanger::Wc)
        .Field("wheelRadius", &radiusChanger::wheelRadius, "0..1")
        .Field("minRadius", &radiusChanger::minRadius, "m")
        .Field("maxRadius", &radiusChanger::maxRadius, "m")
        .Field("springLength", &radiusChanger::springLength, "m")
        .Field("minSpringLength", &radiusChanger::minSpringLength, "m")
        .Field("springStrength", &radiusChanger::springStrength)
        .Field("minSpringStrength", &radiusChanger::minSpringStrength, "N")
        .Field("maxSpringStrength", &radiusChanger::maxSpringStrength, "N")
        .Field("wheelOfset", &radiusChanger::wheelOfset, "0..1")
        .Field("maxOffset", &radiusChanger::maxOffset, "m");
  }

 private:
  template <class Apply>
  void ForEachWheel(Apply apply) const {
    for (const Handle<WheelCollider>& h : Wc)
      if (WheelCollider* w = h.get()) apply(*w);
  }
};

}  // namespace rl
