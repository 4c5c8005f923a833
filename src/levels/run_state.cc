/*
 * Finds the run's state among the engine's systems, adding it on first request.
 */
#include "levels/run_state.h"

#include <memory>

#include "platform/engine/engine.h"

namespace rl {

RunState& RunState::Of(Engine& engine) {
  if (RunState* state = engine.GetSystem<RunState>()) return *state;
  return *engine.AddSystem(std::make_unique<RunState>());
}

}  // namespace rl
