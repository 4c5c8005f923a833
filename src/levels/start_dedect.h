#pragma once
// The start line of a course (Dedect: detect). Raises _OnStartLine once, when the vehicle first
// enters the volume, and logs "OnStart"; see LineDedect for the rules.

#include "core/game_event.h"
#include "levels/line_dedect.h"

namespace rl {

class StartDedect : public LineDedect {
 public:
  RL_COMPONENT(StartDedect)

  static inline GameEvent<StartDedect> _OnStartLine{"StartDedect._OnStartLine"};

  static void Reflect(TypeBuilder<StartDedect>& t) { ReflectLine(t); }

 protected:
  void Fire() override;
};

}  // namespace rl
