#pragma once
// The start line of a course (Dedect: detect). Raises _OnStartLine once, when the vehicle first
// enters the volume, and logs "OnStart"; see LineDedect for the rules. On a racecourse it also
// enables `next`, the first checkpoint arch, which the scene leaves shut: a course driven round
// the start line never opens its finish, so every finish is a timed run.

#include "core/game_event.h"
#include "core/handle.h"
#include "levels/line_dedect.h"

namespace rl {

class StartDedect : public LineDedect {
 public:
  RL_COMPONENT(StartDedect)

  static inline GameEvent<StartDedect> _OnStartLine{"StartDedect._OnStartLine"};

  Handle<Behaviour> next;  // enabled when the line is crossed; may be empty

  static void Reflect(TypeBuilder<StartDedect>& t) {
    ReflectLine(t);
    t.Field("next", &StartDedect::next);
  }

 protected:
  void Fire() override;
};

}  // namespace rl
