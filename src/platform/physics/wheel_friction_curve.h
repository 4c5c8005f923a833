#pragma once
// Tyre grip as a function of slip: rises from 0 to the peak (extremumSlip, extremumValue), then
// falls smoothly to asymptoteValue at asymptoteSlip and stays there. Values are friction
// coefficients (force / tyre load), so 1.0 carries the tyre's load. A scene writes the curve as
// {"extremumSlip": 0.12, "extremumValue": 1, ...}; keys left out keep their defaults.

#include <string>

#include "platform/engine/field_codec.h"

namespace rl {

struct WheelFrictionCurve {
  float extremumSlip = 0.12f;    // slip at peak grip (> 0)
  float extremumValue = 1.0f;    // coefficient at the peak
  float asymptoteSlip = 0.6f;    // slip from which the coefficient stays at asymptoteValue
  float asymptoteValue = 0.75f;  // coefficient when sliding
  float stiffness = 1.0f;        // multiplies the whole curve (surface grip)

  // Coefficient at |slip|.
  float Evaluate(float slip) const;
  // The largest coefficient the curve reaches.
  float Peak() const;
};

template <>
struct FieldCodec<WheelFrictionCurve> {
  static std::string TypeName() { return "friction curve"; }
  static bool Read(const Json& j, WheelFrictionCurve& v, LoadContext& ctx, std::string* e);
  static Json Write(const WheelFrictionCurve& v, SaveContext& ctx);
};

}  // namespace rl
