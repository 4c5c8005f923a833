/*
 * Evaluates a tyre grip curve built from two polynomial pieces and a constant tail, and converts
 * its five parameters to and from a JSON object, where an unknown key is an error.
 */
#include "platform/physics/wheel_friction_curve.h"

#include <algorithm>
#include <cmath>

namespace rl {

float WheelFrictionCurve::Evaluate(float slip) const {
  const float x = std::fabs(slip);
  // Keeps the division below finite when extremumSlip is zero or negative.
  const float ext = std::max(extremumSlip, 1e-4f);
  float value;
  if (x < ext) {
    // Rises with a finite slope at zero (grip builds with the first bit of slip) to a flat peak.
    const float u = x / ext;
    // With the defaults, slip 0.06 gives u = 0.5 and 1 * 0.5 * 1.5 = 0.75.
    value = extremumValue * u * (2 - u);
  } else if (x < asymptoteSlip && asymptoteSlip > ext) {
    const float u = (x - ext) / (asymptoteSlip - ext);
    value = extremumValue + (asymptoteValue - extremumValue) * u * u * (3 - 2 * u);
  } else {
    // Also taken straight after the peak when asymptoteSlip is not above ext, so the curve then
    // drops in one step.
    value = asymptoteValue;
  }
  return value * stiffness;
}

float WheelFrictionCurve::Peak() const {
  return std::max(extremumValue, asymptoteValue) * std::max(stiffness, 0.0f);
}

bool FieldCodec<WheelFrictionCurve>::Read(const Json& j, WheelFrictionCurve& v, LoadContext& ctx,
                                          std::string* e) {
  if (!j.is_object()) return *e = "expected friction curve object, got " + JsonKind(j), false;
  for (const auto& [key, value] : j.items()) {
    // Absent keys leave their fields untouched, so v must arrive holding the defaults. Fields read
    // before a failing key stay changed.
    float* slot = key == "extremumSlip"     ? &v.extremumSlip
                  : key == "extremumValue"  ? &v.extremumValue
                  : key == "asymptoteSlip"  ? &v.asymptoteSlip
                  : key == "asymptoteValue" ? &v.asymptoteValue
                  : key == "stiffness"      ? &v.stiffness
                                            : nullptr;
    if (!slot) return *e = "unknown friction curve key '" + key + "'", false;
    if (!FieldCodec<float>::Read(value, *slot, ctx, e)) return *e = "'" + key + "': " + *e, false;
  }
  return true;
}

Json FieldCodec<WheelFrictionCurve>::Write(const WheelFrictionCurve& v, SaveContext&) {
  return Json{{"extremumSlip", v.extremumSlip},
              {"extremumValue", v.extremumValue},
              {"asymptoteSlip", v.asymptoteSlip},
              {"asymptoteValue", v.asymptoteValue},
              {"stiffness", v.stiffness}};
}

}  // namespace rl
