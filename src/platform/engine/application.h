#pragma once
// What the game asks of the application around it: which platform it runs on, the data
// folder, the frame-rate target, opening a link, taking a screenshot, quitting.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/config.h"

namespace rl {

// A desktop run takes every branch meant for a development run on a desktop (keyboard axes,
// space bar, mouse, scroll wheel); the device platforms take the touch, tilt and pinch branches.
enum class RuntimePlatform { kDesktop, kAndroid, kIOS };

// Parses "desktop", "linux", "android", "ios"; false for anything else.
bool ParseRuntimePlatform(std::string_view text, RuntimePlatform* out);
std::string_view RuntimePlatformName(RuntimePlatform platform);

struct ApplicationState {
  RuntimePlatform platform = RuntimePlatform::kDesktop;
  int target_frame_rate = -1;  // -1: the backend's default pacing
  int screen_width = 1280;     // pixels of the window or the headless target
  int screen_height = 720;
  bool quit_requested = false;
  bool paused = false;
  std::filesystem::path data_dir = ".";
  std::filesystem::path content_dir = "content";
  // Opens a link in the system's handler; the SDL backend installs one. Headless runs record
  // the links instead, so tests can see them.
  std::function<bool(const std::string&)> url_opener;
  std::vector<std::string> opened_urls;
  // Writes the last frame drawn as a PNG; the SDL backend installs one backed by its renderer.
  // Without one (headless) nothing is written. Every request is recorded for tests.
  std::function<bool(const std::filesystem::path&, std::string*)> screenshot_writer;
  std::vector<std::filesystem::path> screenshots;
  // The window's mode as last chosen; the SDL backend installs the setter that applies a
  // change to its window. Headless runs only keep the values.
  bool fullscreen = false;
  bool vsync = true;
  std::function<void(bool fullscreen, bool vsync)> window_mode_setter;
  // Shakes the player's pads (strength 0..1, seconds); the SDL backend installs it. The latest
  // kRecordedRumbles requests are recorded for tests, in room made up front (a long drive
  // neither grows nor reallocates the record).
  std::function<void(float strength, float seconds)> rumbler;
  static constexpr size_t kRecordedRumbles = 64;
  std::vector<std::pair<float, float>> rumbles;
  // Frame pacing of a played run: with vsync at the display's refresh rate (Hz, 0 unknown, set
  // by the SDL backend), without it at most frame_cap frames a second (0: as fast as it goes).
  int refresh_rate = 0;
  int frame_cap = 0;
  // Bumped by StaticBatching::Combine; the renderer rebuilds its batches when it changes.
  int static_batch_requests = 0;
  Config config;  // the player's configuration file
};

class Application {
 public:
  static RuntimePlatform platform();
  static bool isMobilePlatform();
  // True on the desktop: the game's development-run branches.
  static bool isEditor();
  static int targetFrameRate();
  static void set_targetFrameRate(int fps);
  static std::string version();
  static std::filesystem::path persistentDataPath();
  static std::filesystem::path contentPath();
  // Only links whose scheme is on the allow-list (http, https, market, itms-apps, mailto) open;
  // anything else is logged and refused. Returns whether the link was handed on.
  static bool OpenURL(std::string_view url);
  // Writes the last frame drawn to `file` (PNG), making its folder first. Headless runs write
  // nothing and log one line. False, logged, when nothing was written.
  static bool CaptureScreenshot(const std::filesystem::path& file);
  // Switches the window between fullscreen and windowed, and swap waiting on or off, at once.
  static bool fullScreen();
  static bool vSync();
  static void SetWindowMode(bool fullscreen, bool vsync);
  // Shakes the player's pads, when rumble is on (InputBindings::rumble) and a pad is there.
  static void Rumble(float strength, float seconds);
  static void Quit();
  static bool quitRequested();
  static const Config& config();
};

}  // namespace rl
