#pragma once
// A checkpoint arch of a racecourse: a trigger across the course that the vehicle must pass in
// order on its way to the finish. Only the next checkpoint due is enabled; passing it enables
// `next`, the checkpoint after it or, after the last, the finish line (FinishDedect), which the
// scene leaves disabled. A skipped arch therefore stays shut and the finish never opens, so a
// run cut across the middle of the course neither finishes nor pays. Entries into a disabled
// checkpoint count for nothing, and one already inside when it is enabled counts only after
// leaving and coming back (LineDedect). Logs "Checkpoint N" when passed.
//
// `index` counts from 1 along the course, for split times: passing an arch raises
// RaceCheckpoint._OnCheckpoint(index) (RaceGhost shows the split against the best run).

#include "core/game_event.h"
#include "core/handle.h"
#include "levels/line_dedect.h"

namespace rl {

class RaceCheckpoint : public LineDedect {
 public:
  RL_COMPONENT(RaceCheckpoint)

  static inline GameEvent<RaceCheckpoint, int> _OnCheckpoint{"RaceCheckpoint._OnCheckpoint"};

  int index = 0;           // 1 for the first arch after the start
  Handle<Behaviour> next;  // enabled when this one is passed

  static void Reflect(TypeBuilder<RaceCheckpoint>& t) {
    ReflectLine(t);
    t.Field("index", &RaceCheckpoint::index).Field("next", &RaceCheckpoint::next);
  }

 protected:
  void Fire() override;
};

}  // namespace rl
