#include "app/game_app.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"
#include "platform/store/preference_store.h"

namespace rl {

std::filesystem::path GameApp::DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "ridgeline";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/ridgeline";
  return std::filesystem::current_path() / "ridgeline-data";
}

std::filesystem::path GameApp::DefaultContentDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / "content";
    if (std::filesystem::is_directory(beside, ec)) return beside;
    const std::filesystem::path installed =
        exe.parent_path().parent_path() / "share/ridgeline/content";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return "content";
}

int GameApp::Run() {
  const std::filesystem::path data_dir =
      options_.data_dir.empty() ? DefaultDataDir() : std::filesystem::path(options_.data_dir);
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec || !std::filesystem::is_directory(data_dir)) {
    std::cerr << "ridgeline: cannot use data folder " << data_dir << ": " << ec.message() << "\n";
    return 1;
  }
  const std::filesystem::path log_path = options_.log_file.empty()
                                             ? data_dir / "ridgeline.log"
                                             : std::filesystem::path(options_.log_file);
  auto file_sink = std::make_shared<FileLogSink>(log_path.string());
  if (file_sink->ok()) {
    Log::AddSink(file_sink);
  } else {
    std::cerr << "ridgeline: cannot write the log to " << log_path << "\n";
  }

  EngineSettings settings;
  settings.data_dir = data_dir;
  settings.content_dir = options_.content_dir.empty() ? DefaultContentDir()
                                                      : std::filesystem::path(options_.content_dir);
  settings.fixed_delta = options_.fixed_step;
  ParseRuntimePlatform(options_.platform, &settings.platform);
  RegisterComponents();

  int status = 0;
  {
    Engine engine(settings);
    PreferenceStore prefs(data_dir / "prefs.json");
    PreferenceStore::SetCurrent(&prefs);
    ScriptedInput input;
    engine.input().set_source(&input);

    const std::string scene = options_.scene.empty() ? kStartupScene : options_.scene;
    Log::Info("Ridgeline " + Application::version() + " (" +
              std::string(RuntimePlatformName(settings.platform)) +
              (options_.headless ? ", headless" : "") + "), data in " + data_dir.string());
    if (!engine.scenes().LoadNow(scene)) {
      status = 2;
    } else {
      constexpr float kFrame = 1.0f / 60.0f;
      const long frame_limit =
          options_.seconds ? static_cast<long>(std::ceil(*options_.seconds / kFrame - 1e-6)) : -1;
      auto next = std::chrono::steady_clock::now();
      for (long frame = 0;; ++frame) {
        if (options_.frames && frame >= *options_.frames) break;
        if (frame_limit >= 0 && frame >= frame_limit) break;
        if (engine.application().quit_requested) break;
        engine.Frame(kFrame);
        if (!options_.headless) {
          // No window backend yet: a plain run keeps real time, so delays read as seconds.
          next += std::chrono::microseconds(16667);
          std::this_thread::sleep_until(next);
        }
      }
      engine.QuitApplication();
      Log::Info("Stopped after " + std::to_string(engine.time().frame_count) + " frames, " +
                std::to_string(engine.time().time) + " s of game time");
    }
    PreferenceStore::SetCurrent(nullptr);
  }
  Log::RemoveSink(file_sink);
  return status;
}

}  // namespace rl
