#pragma once
// Lets a test raise an event as its publisher would, so a listener is tested without staging
// whatever makes the publisher raise it. The game never includes this.

#include <utility>

#include "core/game_event.h"

namespace rl {

struct GameEventTestAccess {
  template <class Publisher, typename... Args, typename... Values>
  static void Raise(GameEvent<Publisher, Args...>& event, Values&&... values) {
    event.Raise(std::forward<Values>(values)...);
  }
};

}  // namespace rl
