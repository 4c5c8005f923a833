#pragma once
// The finish line of a course (Dedect: detect). Raises _OnFinishLine once, when the vehicle
// first enters the volume, and logs "OnFinish"; see LineDedect for the rules.

#include "core/game_event.h"
#include "levels/line_dedect.h"

namespace rl {

class FinishDedect : public LineDedect {
 public:
  RL_COMPONENT(FinishDedect)

  static inline GameEvent<FinishDedect> _OnFinishLine{"FinishDedect._OnFinishLine"};

  static void Reflect(TypeBuilder<FinishDedect>& t) { ReflectLine(t); }

 protected:
  void Fire() override;
};

}  // namespace rl
