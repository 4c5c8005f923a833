#pragma once
// The timed racecourse run. Its pause and continue events are declared here on their own so that
// the vehicle can hold its brakes on them whichever of the two is built first.
//
//   _OnPause      the run is paused: vehicles hold their brakes and silence their rpm
//   _OnContunie   the run continues ("continue"; the spelling is the event's name)
// Both are raised on the main thread, only while someone listens.

#include "core/game_event.h"
#include "platform/engine/component.h"

namespace rl {

class RacecourseMode : public Behaviour {
 public:
  static inline GameEvent<RacecourseMode> _OnPause{"RacecourseMode._OnPause"};
  static inline GameEvent<RacecourseMode> _OnContunie{"RacecourseMode._OnContunie"};
};

}  // namespace rl
