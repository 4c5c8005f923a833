/*
 * Passes a scene name to SceneLoader as a request, from a callback or key.
 */
#include "levels/scene_button.h"

#include "core/log.h"
#include "levels/scene_loader.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"

namespace rl {

void SceneButton::Open() {
  // An empty name stops here, so no blank load request is recorded.
  if (sceneName.empty()) {
    Log::Warning("SceneButton on " + gameObject()->Path() + " has no scene to open");
    return;
  }
  if (sceneName == SceneLoader::kMainScene)
    SceneLoader::GoMain();
  else
    SceneLoader::OpenLevelName(sceneName);
}

void SceneButton::Update() {
  if (backKey && Input::GetKeyDown(KeyCode::kEscape)) Open();
}

}  // namespace rl
