#pragma once
// A pace note on a course way-point: the stretch from this way-point to the next is to be driven
// at no more than `limit` metres per second. The generated courses put one where an obstacle
// begins; the autopilot brakes down to it before it gets there and keeps to it until the next
// way-point. A player is free to ignore it, and pays for that in damage.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class CoursePace final : public Component {
 public:
  RL_COMPONENT(CoursePace)

  float limit = 5;  // m/s

  static void Reflect(TypeBuilder<CoursePace>& t) { t.Field("limit", &CoursePace::limit, "m/s"); }
};

}  // namespace rl
