#pragma once
// Makes sure the database object exists when the main menu starts: when no object named
// "DATABASE" is there, it is made from the template DATABASE_PREF (which runs GameDB's
// creation). Coming back to "Main" finds the surviving object and makes no second one.
// When the template cannot be built (a missing music file), the object is made in code with
// GameDB and a silent MusicManager, so a content fault never costs the progress file. The garage
// takes this step over when it starts; until then "Main" carries this behaviour. A scene opened
// without passing through "Main" (from the command line) gets its database object through the
// same Spawn.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class Engine;
class GameObject;

class DatabaseSpawner : public Behaviour {
 public:
  RL_COMPONENT(DatabaseSpawner)

  std::string DATABASE_PREF = "DATABASE";  // template path under content/templates/

  void Start() override;

  // Finds the object named "DATABASE", or makes it from template_path as described above.
  static GameObject* Spawn(Engine& engine, const std::string& template_path);

  static void Reflect(TypeBuilder<DatabaseSpawner>& t) {
    t.Field("DATABASE_PREF", &DatabaseSpawner::DATABASE_PREF);
  }
};

}  // namespace rl
