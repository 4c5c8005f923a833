#pragma once
// Per-vehicle wheel and suspension tuning, stored in the preference store and applied every time
// the vehicle is built, in any scene. Each value is a slider position 0..1; the physical
// quantity comes from per-vehicle constants, where each "max" is the span added at the slider's
// far end, not the largest value:
//   radius          minRadius + wheelRadius × maxRadius                       (m)
//   spring length   minSpringLength + springLength × maxSpringLength          (m)
//   spring force    minSpringStrength + springStrength × maxSpringStrength    (N, at full
//                   compression)
//   rim offset      wheelOfset × maxOffset                                    (m)
// Keys: MDefault.KEY + "wheelRadius" / "springLength" / "springStrength" / "wheelOfset" (floats,
// default the MDefault positions); vehicles sharing a KEY share one tuning.
//
//   Awake   read the four positions, remember them as applied, set every wheel in Wc (radius,
//           spring length, spring force, rim offset; the wheel's visual gets the uniform local
//           scale radius) and re-initialise it, so the wheel's inertia and rim shape follow the
//           tuned radius whichever of the two woke first
//   Start   bind to the tuning screen of the scene, if there is one (GUITuning::instance)
//   Update  each position that differs from its last-applied copy is applied again to every
//           wheel (radius with re-initialisation and the visual's scale); an unchanged position
//           touches nothing
// The stored values change only through SaveSetting and SetDefaults (the tuning screen).

#include <string>
#include <vector>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/reflection.h"
#include "platform/physics/wheel_collider.h"

namespace rl {

// The vehicle's default slider positions and its preference-key prefix; filled in the template.
struct MechanicDefault {
  std::string KEY;
  float wheelRadius = 0;
  float wheelOfset = 0;
  float springLength = 0;
  float springStrength = 0;
};

// {"KEY": "JEEP03_", "wheelRadius": 0.5, "wheelOfset": 0, "springLength": 0.5,
//  "springStrength": 0.5}; keys left out keep their defaults.
template <>
struct FieldCodec<MechanicDefault> {
  static std::string TypeName() { return "MechanicDefault"; }
  static bool Read(const Json& j, MechanicDefault& v, LoadContext& ctx, std::string* e);
  static Json Write(const MechanicDefault& v, SaveContext& ctx);
};

class MechanicTuning : public Behaviour {
 public:
  RL_COMPONENT(MechanicTuning)

  MechanicDefault MDefault;
  std::vector<Handle<WheelCollider>> Wc;  // the wheels tuned
  float wheelRadius = 0;                  // slider positions, 0..1
  float minRadius = 0, maxRadius = 0;     // m
  float springLength = 0;
  float minSpringLength = 0, maxSpringLength = 0;  // m
  float springStrength = 0;
  float minSpringStrength = 0, maxSpringStrength = 0;  // N
  float wheelOfset = 0;
  float maxOffset = 0;  // m
  // The positions last applied to the wheels.
  float tempRadius = 0, tempSpringLength = 0, tempSpringStrength = 0, tempWheelOffse = 0;

  float CurrentRadius() const { return minRadius + wheelRadius * maxRadius; }
  float CurrentSpringLength() const { return minSpringLength + springLength * maxSpringLength; }
  float CurrentSpringForce() const {
    return minSpringStrength + springStrength * maxSpringStrength;
  }
  float CurrentOffset() const { return wheelOfset * maxOffset; }

  // Writes the four current positions under the vehicle's keys.
  void SaveSetting();
  // Writes the four MDefault positions under the vehicle's keys and makes them current.
  void SetDefaults();

  void Awake() override;
  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<MechanicTuning>& t) {
    t.Field("MDefault", &MechanicTuning::MDefault)
        .Field("Wc", &MechanicTuning::Wc)
        .Field("wheelRadius", &MechanicTuning::wheelRadius, "0..1")
        .Field("minRadius", &MechanicTuning::minRadius, "m")
        .Field("maxRadius", &MechanicTuning::maxRadius, "m")
        .Field("springLength", &MechanicTuning::springLength, "0..1")
        .Field("minSpringLength", &MechanicTuning::minSpringLength, "m")
        .Field("maxSpringLength", &MechanicTuning::maxSpringLength, "m")
        .Field("springStrength", &MechanicTuning::springStrength, "0..1")
        .Field("minSpringStrength", &MechanicTuning::minSpringStrength, "N")
        .Field("maxSpringStrength", &MechanicTuning::maxSpringStrength, "N")
        .Field("wheelOfset", &MechanicTuning::wheelOfset, "0..1")
        .Field("maxOffset", &MechanicTuning::maxOffset, "m")
        .Method("SaveSetting", &MechanicTuning::SaveSetting)
        .Method("SetDefaults", &MechanicTuning::SetDefaults);
  }

 private:
  template <class Apply>
  void ForEachWheel(Apply apply) const {
    for (const Handle<WheelCollider>& h : Wc)
      if (WheelCollider* w = h.get()) apply(*w);
  }
};

// Sets a wheel's visual to the uniform local scale radius (wheel models are built for radius 1).
void ScaleWheelVisual(const WheelCollider& wheel, float radius);

// Pushes every slider that moved since it was last applied onto the tuner's wheels (Wc).
// MechanicTuning and radiusChanger share this and differ only in their Current* mappings.
template <class Tuner>
void ApplyMovedSliders(Tuner& t) {
  const auto each = [&t](auto apply) {
    for (const Handle<WheelCollider>& h : t.Wc)
      if (WheelCollider* w = h.get()) apply(*w);
  };
  if (t.wheelRadius != t.tempRadius) {
    t.tempRadius = t.wheelRadius;
    const float radius = t.CurrentRadius();
    each([&](WheelCollider& w) {
      w.set_radius(radius);
      w.Reinitialize();
      ScaleWheelVisual(w, radius);
    });
  }
  if (t.springLength != t.tempSpringLength) {
    t.tempSpringLength = t.springLength;
    const float length = t.CurrentSpringLength();
    each([&](WheelCollider& w) { w.springLength = length; });
  }
  if (t.springStrength != t.tempSpringStrength) {
    t.tempSpringStrength = t.springStrength;
    const float force = t.CurrentSpringForce();
    each([&](WheelCollider& w) { w.springMaxForce = force; });
  }
  if (t.wheelOfset != t.tempWheelOffse) {
    t.tempWheelOffse = t.wheelOfset;
    const float offset = t.CurrentOffset();
    each([&](WheelCollider& w) { w.set_rimOffset(offset); });
  }
}

}  // namespace rl
