#pragma once
// Sets up the engine, stores and content for one run of the game and drives its frames.

#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "platform/store/preference_store.h"

namespace rl {

class Engine;
class InputRecorder;
class ReplayInput;
struct InputRecording;
struct SceneStart;

// The scene a plain start opens.
inline constexpr const char* kStartupScene = "Startup";
// The template of the database object (content/templates/DATABASE.json).
inline constexpr const char* kDatabaseTemplate = "DATABASE";

class GameApp {
 public:
  explicit GameApp(CommandLine options) : options_(std::move(options)) {}
  // Runs until the frame or time limit, or until the game quits. Returns the exit status.
  int Run();

  static std::filesystem::path DefaultDataDir();
  // Where the log goes without --data-dir: $XDG_STATE_HOME/ridgeline (~/.local/state/ridgeline).
  static std::filesystem::path DefaultStateDir();
  // content/ beside the executable in a build tree, or the installed content (share/ridgeline/
  // content under the prefix, found from the executable's folder).
  static std::filesystem::path DefaultContentDir();

  // Loads the run's first scene now. Any scene but the start-up scene is started as the way
  // through the menu would have left it: a challenge level's scene sets the level number, and
  // the database object is found or made first (kept across loads). False, logged, when the
  // scene cannot be loaded.
  static bool OpenFirstScene(Engine& engine, const std::string& scene);
  // Puts back what a scene recorded from its start found: the vehicle, the settings it read,
  // the held input, the pause state and the clocks. Before OpenFirstScene, on a fresh engine.
  static void PutBackSceneStart(Engine& engine, const SceneStart& start);

 private:
  // Frames until the frame or time limit, a quit request or the replay's end; a replay gives
  // each frame its recorded time. `startup` (the start-up's batch of preference writes) ends
  // once a frame has run past the start-up scene.
  void RunFrames(Engine& engine, ReplayInput* replay, PreferenceStore::Batch& startup) const;
  // After the last frame: logs (and with --hash prints) the state hash, reports how the replay
  // ended and writes the recording. Returns the exit status so far.
  int FinishRecording(const Engine& engine, const ReplayInput* replay,
                      const InputRecorder* recorder) const;
  // False with *error when the command line names a scene or setting other than the
  // recording's.
  bool Matches(const InputRecording& recording, std::string* error) const;
  CommandLine options_;
};

// Every component type scene files may name.
void RegisterComponents();

}  // namespace rl
