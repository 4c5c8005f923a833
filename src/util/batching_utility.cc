/*
 * Flags the renderers static on Awake, then raises a request counter on the application; without a
 * current engine only the flags are set.
 */
#include "util/batching_utility.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/mesh_renderer.h"

namespace rl {

void BatchingUtility::Awake() {
  for (MeshRenderer* r : gameObject()->GetComponentsInChildren<MeshRenderer>(true))
    r->isStatic = true;
  if (Engine* engine = Engine::Current()) ++engine->application().static_batch_requests;
}

}  // namespace rl
