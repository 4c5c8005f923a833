#pragma once
// The flow of a challenge level. Its pause and continue events are declared here on their own so
// that the vehicle can hold its brakes on them whichever of the two is built first.
//
//   _OnPause      the level is paused: vehicles hold their brakes and silence their rpm
//   _OnContunie   the level continues ("continue"; the spelling is the event's name)
// Both are raised on the main thread, only while someone listens.

#include "core/game_event.h"
#include "platform/engine/component.h"

namespace rl {

class GUILevelManager : public Behaviour {
 public:
  static inline GameEvent<> _OnPause{"GUILevelManager._OnPause"};
  static inline GameEvent<> _OnContunie{"GUILevelManager._OnContunie"};
};

}  // namespace rl
