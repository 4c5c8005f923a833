/*
 * Enables `next` before raising the event, so listeners already find the following gate armed.
 */
#include "levels/race_checkpoint.h"

#include <string>

#include "core/log.h"

namespace rl {

void RaceCheckpoint::Fire() {
  Log::Info("Checkpoint " + std::to_string(index));
  if (Behaviour* armed = next.get()) armed->set_enabled(true);
  _OnCheckpoint.Raise(index);
}

}  // namespace rl
