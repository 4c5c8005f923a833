/*
 * Announces the finish to listeners first, then logs it.
 */
#include "levels/finish_dedect.h"

#include "core/log.h"

namespace rl {

void FinishDedect::Fire() {
  _OnFinishLine.Raise();
  Log::Info("OnFinish");
}

}  // namespace rl
