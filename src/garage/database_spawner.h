#pragma once
// Finds or makes the database object "DATABASE": when no object of that name is there, it is
// made from a template (which runs GameDB's creation). The garage calls it when it starts, so
// coming back to "Main" finds the surviving object and makes no second one; a scene opened
// without passing through "Main" (from the command line) gets its database object the same way.
// When the template cannot be built (a missing music file), the object is made in code with
// GameDB and a silent MusicManager, so a content fault never costs the progress file.

#include <string>

namespace rl {

class Engine;
class GameObject;

class DatabaseSpawner {
 public:
  static GameObject* Spawn(Engine& engine, const std::string& template_path);
};

}  // namespace rl
