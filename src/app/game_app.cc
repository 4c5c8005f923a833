#include "app/game_app.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/autopilot.h"
#include "app/data_folder_lock.h"
#include "core/log.h"
#include "garage/database_spawner.h"
#include "levels/scene_loader.h"
#include "online/leaderboard_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/backend/sdl/openal_audio_backend.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"
#include "platform/services/game_services.h"
#include "platform/services/tamper_resistant_clock.h"
#include "platform/store/preference_store.h"
#include "platform/ui/localization.h"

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

void GameApp::RunFrames(Engine& engine) const {
  constexpr float kFrame = 1.0f / 60.0f;
  // Headless and screenshot runs step simulated time as fast as they can; a played run
  // passes the real time each frame took and waits out the rest of the frame-rate target.
  const bool real_time = !options_.headless && options_.screenshot.empty();
  std::optional<long> frames = options_.frames;
  if (!frames && !options_.seconds && !options_.screenshot.empty()) frames = 1;
  const long frame_limit =
      options_.seconds ? static_cast<long>(std::ceil(*options_.seconds / kFrame - 1e-6)) : -1;
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  Clock::time_point deadline = last;
  float delta = kFrame;
  for (long frame = 0;; ++frame) {
    if (frames && frame >= *frames) break;
    if (frame_limit >= 0 && frame >= frame_limit) break;
    if (engine.application().quit_requested) break;
    engine.Frame(real_time ? delta : kFrame);
    if (!real_time) continue;
    const int target = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / target);
    deadline += period;
    const Clock::time_point now = Clock::now();
    if (now > deadline + period) deadline = now;  // far behind: do not sprint to catch up
    std::this_thread::sleep_until(deadline);
    const Clock::time_point end = Clock::now();
    delta = std::chrono::duration<float>(end - last).count();
    last = end;
  }
}

bool GameApp::OpenFirstScene(Engine& engine, const std::string& scene) {
  if (scene != kStartupScene) {
    // The way through the menu would have chosen the level and made the database object.
    if (const int level = SceneLoader::LevelNumberOf(scene); level > 0)
      SceneLoader::_levelNo = level;
    DatabaseSpawner::Spawn(engine, kDatabaseTemplate);
  }
  return engine.scenes().LoadNow(scene);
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
  bool held = false;
  std::string why;
  const std::optional<DataFolderLock> lock = DataFolderLock::Take(data_dir, &held, &why);
  if (!lock) {
    std::cerr << "ridgeline: " << why << "\n";
    return held ? 5 : 1;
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

  // A screenshot needs the renderer even in a headless run; the picture then comes from the
  // offscreen driver and no window ever shows.
  const bool render = !options_.headless || !options_.screenshot.empty();
  Config loaded_config = Config::Load(Config::DefaultPath());
  const WindowChoice chosen = ChooseWindow(options_, loaded_config);
  settings.screen_width = chosen.width;
  settings.screen_height = chosen.height;

  int status = 0;
  // The clock reads these for as long as the engine lives.
  const HostSystemClocks host_clocks;
  {
    Engine engine(settings);
    engine.application().config = std::move(loaded_config);
    const Config& config = engine.application().config;
    if (const std::string language = config.GetString("language", ""); !language.empty())
      Localization::SetLanguage(language);
    PreferenceStore::Install(engine, data_dir / "prefs.json");
    // Timed unlocks count on this clock; its reference lives in the preferences installed above.
    TamperResistantClock::Install(engine, host_clocks);
    // Sign-in, achievements, leaderboards and the cloud copy, kept locally (see GameServices).
    GameServicesSettings services = GameServicesSettings::FromConfig(config, data_dir);
    if (!config.Has("services.smaller_is_better")) LeaderboardManager::RankFastestFirst(services);
    GameServices::Install(engine, std::move(services));
    ScriptedInput input;
    engine.input().set_source(&input);

    std::unique_ptr<SdlBackend> backend;
    if (render) {
      WindowOptions window;
      window.width = settings.screen_width;
      window.height = settings.screen_height;
      window.fullscreen = chosen.fullscreen;
      window.vsync = chosen.vsync && options_.screenshot.empty();
      window.offscreen = options_.headless;
      window.offscreen_fallback = !options_.screenshot.empty();
      std::string error;
      RenderSettings render;
      render.drop_shadows_when_slow = !options_.headless && options_.screenshot.empty();
      backend = SdlBackend::Open(engine, window, render, &error);
      if (!backend) {
        std::cerr << "ridgeline: " << error
                  << (options_.screenshot.empty() ? " (--headless runs without a window)" : "")
                  << "\n";
        Log::Error("No window: " + error);
        status = 3;
      }
    }
    // Sound only where a person listens; without a sound device the game runs silent.
    if (!options_.headless && config.GetBool("audio.enabled", true)) {
      AudioSystem& audio =
          AudioSystem::Install(engine, OpenALAudioBackend::CreateOrNull(engine.time_source()));
      audio.backend().SetMasterGain(config.GetFloat("audio.volume", 1.0f));
    }
    // After the backend, whose input it replaces.
    if (options_.autopilot) engine.AddSystem(std::make_unique<Autopilot>(engine));

    const std::string scene = options_.scene.empty() ? kStartupScene : options_.scene;
    Log::Info("Ridgeline " + Application::version() + " (" +
              std::string(RuntimePlatformName(settings.platform)) +
              (options_.headless ? ", headless" : "") + "), data in " + data_dir.string());
    if (status != 0) {
      // No window: nothing to run.
    } else if (!OpenFirstScene(engine, scene)) {
      status = 2;
    } else {
      RunFrames(engine);
      if (!options_.screenshot.empty()) {
        std::string error;
        if (backend->renderer().SaveScreenshot(options_.screenshot, &error)) {
          Log::Info("Screenshot " + options_.screenshot);
        } else {
          std::cerr << "ridgeline: screenshot not written: " << error << "\n";
          Log::Error("Screenshot not written: " + error);
          status = 4;
        }
      }
      engine.QuitApplication();
      Log::Info("Stopped after " + std::to_string(engine.time().frame_count) + " frames, " +
                std::to_string(engine.time().time) + " s of game time");
    }
    backend.reset();
  }
  Log::RemoveSink(file_sink);
  return status;
}

}  // namespace rl
