/*
 * Turns a vehicle's stored slider positions into physical wheel and spring settings, and parses
 * the defaults those positions start from. The positions, the values derived from them and the
 * last-applied copies have to stay in step: Awake fills all three, and Update then pushes only a
 * position that differs from its copy. Saving and resetting write preferences and never touch a
 * wheel themselves.
 */
#include "vehicle/mechanic_tuning.h"

#include "garage/preference_keys.h"
#include "platform/engine/game_object.h"
#include "vehicle/gui_tuning.h"

namespace rl {

// Starts from a fresh MechanicDefault, so a key left out does not keep the earlier value of v. An
// unknown key or a value that fails to parse ends the read with false, leaving v with only the
// keys read so far.
bool FieldCodec<MechanicDefault>::Read(const Json& j, MechanicDefault& v, LoadContext& ctx,
                                       std::string* e) {
  if (!j.is_object()) return *e = "expected MechanicDefault object, got " + JsonKind(j), false;
  v = MechanicDefault{};
  for (const auto& [key, value] : j.items()) {
    bool ok = true;
    if (key == "KEY") {
      ok = FieldCodec<std::string>::Read(value, v.KEY, ctx, e);
    } else if (key == "wheelRadius") {
      ok = FieldCodec<float>::Read(value, v.wheelRadius, ctx, e);
    } else if (key == "wheelOfset") {
      ok = FieldCodec<float>::Read(value, v.wheelOfset, ctx, e);
    } else if (key == "springLength") {
      ok = FieldCodec<float>::Read(value, v.springLength, ctx, e);
    } else if (key == "springStrength") {
      ok = FieldCodec<float>::Read(value, v.springStrength, ctx, e);
    } else {
      return *e = "unknown MechanicDefault field '" + key + "'", false;
    }
    if (!ok) return *e = key + ": " + *e, false;
  }
  return true;
}

Json FieldCodec<MechanicDefault>::Write(const MechanicDefault& v, SaveContext&) {
  return Json{{"KEY", v.KEY},
              {"wheelRadius", v.wheelRadius},
              {"wheelOfset", v.wheelOfset},
              {"springLength", v.springLength},
              {"springStrength", v.springStrength}};
}

void ScaleWheelVisual(const WheelCollider& wheel, float radius) {
  if (GameObject* visual = wheel.visual.get())
    visual->transform().set_localScale({radius, radius, radius});
}

void MechanicTuning::Awake() {
  const std::string& key = MDefault.KEY;
  wheelRadius = PreferenceKeys::wheelRadius.Get(key, MDefault.wheelRadius);
  springLength = PreferenceKeys::springLength.Get(key, MDefault.springLength);
  springStrength = PreferenceKeys::springStrength.Get(key, MDefault.springStrength);
  wheelOfset = PreferenceKeys::wheelOfset.Get(key, MDefault.wheelOfset);
  // Equal copies keep the first Update from applying the same values again.
  tempRadius = wheelRadius;
  tempSpringLength = springLength;
  tempSpringStrength = springStrength;
  tempWheelOffse = wheelOfset;
  // Computed after the preference reads because the mappings use the positions just loaded:
  // minRadius 0.3, maxRadius 0.2 and position 0.5 give 0.3 + 0.5 × 0.2 = 0.4 m.
  const float radius = CurrentRadius(), length = CurrentSpringLength(),
              force = CurrentSpringForce(), offset = CurrentOffset();
  ForEachWheel([&](WheelCollider& w) {
    w.set_radius(radius);
    w.springLength = length;
    w.springMaxForce = force;
    w.set_rimOffset(offset);
    ScaleWheelVisual(w, radius);
    w.Reinitialize();
  });
}

void MechanicTuning::Start() {
  if (GUITuning* screen = GUITuning::instance.get()) screen->set_MTuning(this);
}

void MechanicTuning::Update() {
  ApplyMovedSliders(*this);
}

void MechanicTuning::SaveSetting() {
  const std::string& key = MDefault.KEY;
  PreferenceKeys::wheelRadius.Set(key, wheelRadius);
  PreferenceKeys::springLength.Set(key, springLength);
  PreferenceKeys::springStrength.Set(key, springStrength);
  PreferenceKeys::wheelOfset.Set(key, wheelOfset);
}

// Leaves the temp copies alone, so the next Update sees which positions changed and applies them
// to the wheels.
void MechanicTuning::SetDefaults() {
  wheelRadius = MDefault.wheelRadius;
  springLength = MDefault.springLength;
  springStrength = MDefault.springStrength;
  wheelOfset = MDefault.wheelOfset;
  SaveSetting();
}

}  // namespace rl
