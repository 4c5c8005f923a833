#include "garage/database_spawner.h"

#include "core/log.h"
#include "garage/game_db.h"
#include "garage/music_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace rl {

void DatabaseSpawner::Start() {
  if (GameObject::Find("DATABASE")) return;
  Engine* engine = Engine::Current();
  if (!engine) return;
  if (engine->Instantiate(DATABASE_PREF)) {
    Log::Info("DATABASE made from template '" + DATABASE_PREF + "'");
    return;
  }
  // The template is content (it names the music files); a broken one must not cost the player
  // the progress file, so the database object is made without music instead.
  Log::Error("DATABASE template '" + DATABASE_PREF +
             "' cannot be built; the database object runs without music");
  GameObject* database = engine->CreateGameObject("DATABASE");
  database->AddComponent<GameDB>();
  database->AddComponent<MusicManager>();
}

}  // namespace rl
