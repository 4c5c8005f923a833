#include "garage/database_spawner.h"

#include "core/log.h"
#include "garage/game_db.h"
#include "garage/music_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace rl {

GameObject* DatabaseSpawner::Spawn(Engine& engine, const std::string& template_path) {
  if (GameObject* database = engine.Find("DATABASE")) return database;
  if (GameObject* made = engine.Instantiate(template_path)) {
    Log::Info("DATABASE made from template '" + template_path + "'");
    return made;
  }
  // The template is content (it names the music files); a broken one must not cost the player
  // the progress file, so the database object is made without music instead.
  Log::Error("DATABASE template '" + template_path +
             "' cannot be built; the database object runs without music");
  GameObject* database = engine.CreateGameObject("DATABASE");
  database->AddComponent<GameDB>();
  database->AddComponent<MusicManager>();
  return database;
}

}  // namespace rl
