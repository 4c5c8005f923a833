/*
 * Enables `next`, if set, before start-line listeners run, then logs.
 */
#include "levels/start_dedect.h"

#include "core/log.h"

namespace rl {

void StartDedect::Fire() {
  if (Behaviour* armed = next.get()) armed->set_enabled(true);
  _OnStartLine.Raise();
  Log::Info("OnStart");
}

}  // namespace rl
