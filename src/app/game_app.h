#pragma once
// Sets up the engine, stores and content for one run of the game and drives its frames.

#include <filesystem>

#include "app/command_line.h"

namespace rl {

class Engine;

// The scene a plain start opens.
inline constexpr const char* kStartupScene = "Startup";

class GameApp {
 public:
  explicit GameApp(CommandLine options) : options_(std::move(options)) {}
  // Runs until the frame or time limit, or until the game quits. Returns the exit status.
  int Run();

  static std::filesystem::path DefaultDataDir();
  // content/ beside the executable in a build tree, or share/ridgeline/content when installed.
  static std::filesystem::path DefaultContentDir();

 private:
  // Frames until the frame or time limit or a quit request.
  void RunFrames(Engine& engine) const;
  CommandLine options_;
};

// Every component type scene files may name.
void RegisterComponents();

}  // namespace rl
