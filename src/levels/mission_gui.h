#pragma once
// The mission map's HUD. Its end-of-missions event is declared here on its own so that the
// vehicle can stop on it whichever of the two is built first.
//
//   _OnEndMissions   every mission of the map is done: the vehicle brakes for good
// Raised on the main thread, only while someone listens.

#include "core/game_event.h"
#include "platform/engine/component.h"

namespace rl {

class MissionGUI : public Behaviour {
 public:
  static inline GameEvent<MissionGUI> _OnEndMissions{"MissionGUI._OnEndMissions"};
};

}  // namespace rl
