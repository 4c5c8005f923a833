#pragma once
// The ridgeline command line.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/config.h"

namespace rl {

struct CommandLine {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::string scene;                    // empty: the start-up scene
  std::optional<long> frames;           // stop after this many frames
  std::optional<double> seconds;        // stop after this much game time
  std::string data_dir;                 // empty: $XDG_DATA_HOME/ridgeline
  std::string content_dir;              // empty: beside the executable
  std::optional<std::string> platform;  // unset: desktop, or a replay's own
  std::string log_file;                 // empty: ridgeline.log in the state folder
  std::optional<float> fixed_step;      // seconds per physics step; unset: 0.02, or a replay's
  // Window and picture. A screenshot run renders (through the offscreen driver when there is
  // no display, or always with --headless), advances 1/60 s per frame as fast as it can and
  // writes the last frame to this PNG when it stops.
  std::string screenshot;
  // Unset: the configuration file's "window.*" keys decide, then the defaults (see ChooseWindow).
  std::optional<bool> fullscreen;
  std::optional<int> width;  // window (or headless screen) size in pixels
  std::optional<int> height;
  std::optional<bool> vsync;
  // Drive the scene's vehicle along its way-points instead of reading the player's controls;
  // the run stops once the vehicle rests after the finish line.
  bool autopilot = false;
  // Write every frame's input to this file when the run stops (see InputRecording), or play
  // one back instead of reading the controls: the replay takes its scene, platform, fixed step
  // and screen size from the file (options that name others are refused) and stops at its end.
  std::string record;
  std::string replay;
  // Print "state hash <16 hex digits>" (Engine::StateHash) on stdout when the run stops.
  bool hash = false;
};

// The window a run opens: the command line first, then what the player chose (`stored`: the
// settings page's fullscreen, vsync and frame cap, the size and place the window had when the
// game last quit), then the configuration file's "window.width", "window.height",
// "window.fullscreen", "window.vsync" and "window.frame_cap", then 1280 x 720 centred,
// windowed, vsync on, no frame cap. A stored place is used only with the stored size (the
// command line or a file's size centres the window). The settings page keeps its choice in the
// preference store rather than rewriting the player's file, so a hand-edited config.json stays
// as written and remains the fallback.
// A size in the file outside 16..16384 pixels, or a frame cap outside 0..1000, is logged and
// ignored. A headless run reads only the command line, so its screen does not depend on who
// runs it.
struct WindowChoice {
  int width = 1280;
  int height = 720;
  bool placed = false;  // x, y hold the window's place; otherwise it is centred
  int x = 0;
  int y = 0;
  bool fullscreen = false;
  bool vsync = true;
  int frame_cap = 0;  // frames a second at most without vsync; 0 no cap
};
struct StoredWindowMode {  // unset: never chosen
  std::optional<bool> fullscreen;
  std::optional<bool> vsync;
  std::optional<int> frame_cap;
  std::optional<int> width;  // with height, x and y: where the window was
  std::optional<int> height;
  std::optional<int> x;
  std::optional<int> y;
};
WindowChoice ChooseWindow(const CommandLine& options, const Config& config,
                          const StoredWindowMode& stored = {});

// Parses argv; false with *error naming the bad argument.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);
std::string UsageText();

}  // namespace rl
