#include "levels/start_dedect.h"

#include "core/log.h"

namespace rl {

void StartDedect::Fire() {
  _OnStartLine.Raise();
  Log::Info("OnStart");
}

}  // namespace rl
