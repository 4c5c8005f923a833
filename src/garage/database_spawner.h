#pragma once
// Makes sure the database object exists when the main menu starts: when no object named
// "DATABASE" is there, it is made from the template DATABASE_PREF (which runs GameDB's
// creation). Coming back to "Main" finds the surviving object and makes no second one.
// When the template cannot be built (a missing music file), the object is made in code with
// GameDB and a silent MusicManager, so a content fault never costs the progress file. The garage
// takes this step over when it starts; until then "Main" carries this behaviour.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class DatabaseSpawner : public Behaviour {
 public:
  RL_COMPONENT(DatabaseSpawner)

  std::string DATABASE_PREF = "DATABASE";  // template path under content/templates/

  void Start() override;

  static void Reflect(TypeBuilder<DatabaseSpawner>& t) {
    t.Field("DATABASE_PREF", &DatabaseSpawner::DATABASE_PREF);
  }
};

}  // namespace rl
