#pragma once
// What one run of the game carries from scene to scene: the challenge level being played, the
// vehicle the driving scenes spawn, whether a mission map was opened, the database object and
// the scene change waiting for a loader. It belongs to the engine (made on first use, gone with
// it), so a fresh engine is a fresh run and nothing is left over for the next one.
//
// Game code reads and writes it through the class-level fields that name it where it is used:
//   SceneLoader::_levelNo, active_car, openlevel, gomain, openlevelname, scenename
//   GameDB::instance, created, MissionMode, SFX_EN
//   GUIRateUsPopup::startCounted
// Main thread only.

#include <string>

#include "core/handle.h"
#include "platform/engine/engine_system.h"

namespace rl {

class Engine;
class GameDB;

class RunState : public EngineSystem {
 public:
  static RunState& Of(Engine& engine);

  int level_no = 0;                    // challenge level opened last by number
  std::string active_car = "Jeep_03";  // vehicle template the driving scenes spawn
  bool mission_mode = false;           // a mission map or bonus level was opened from the garage

  // Scene change requests, one-shot, carried out by the next SceneLoader that runs.
  bool open_level = false;       // open level level_no
  bool go_main = false;          // open "Main"
  bool open_level_name = false;  // open scene_name
  std::string scene_name;

  Handle<GameDB> database;            // the GameDB created last
  bool database_kept = false;         // a database object has been made to survive scene loads
  bool sound_effects = true;          // the sound-effect setting as GameDB last read or wrote it
  bool rating_start_counted = false;  // this run's start has advanced the rating popup's count
};

}  // namespace rl
