#include "app/game_app.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/autopilot.h"
#include "app/data_folder_lock.h"
#include "app/frame_pacer.h"
#include "app/garage_vehicle.h"
#include "app/quit_signals.h"
#include "app/tow_pilot.h"
#include "core/log.h"
#include "garage/database_spawner.h"
#include "garage/game_db.h"
#include "garage/gui_setting.h"
#include "garage/preference_keys.h"
#include "garage/ui_click_sound.h"
#include "levels/racecourse_mode.h"
#include "levels/scene_loader.h"
#include "online/leaderboard_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/backend/sdl/openal_audio_backend.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/input_recorder.h"
#include "platform/engine/input_recording.h"
#include "platform/engine/quality_tiers.h"
#include "platform/engine/replay_input.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/state_hasher.h"
#include "platform/services/curl_http_transport.h"
#include "platform/services/game_services.h"
#include "platform/services/http_client.h"
#include "platform/services/tamper_resistant_clock.h"
#include "platform/store/preference_store.h"
#include "platform/ui/localization.h"
#include "util/fps_read_key.h"
#include "util/fullscreen_key.h"
#include "util/screenshot_key.h"
#include "vehicle/pad_rumble.h"

namespace rl {

std::filesystem::path GameApp::DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "ridgeline";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/ridgeline";
  return std::filesystem::current_path() / "ridgeline-data";
}

std::filesystem::path GameApp::DefaultStateDir() {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "ridgeline";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/state/ridgeline";
  return DefaultDataDir();
}

std::filesystem::path GameApp::DefaultContentDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / "content";
    if (std::filesystem::is_directory(beside, ec)) return beside;
    const std::filesystem::path installed =
        (exe.parent_path() / RL_CONTENT_FROM_BINDIR).lexically_normal();
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return "content";
}

namespace {

// Progress that a scene reads when it starts; a recording made on it replays the same only on
// the same files.
bool HasSavedProgress(const std::filesystem::path& data_dir) {
  std::error_code ec;
  for (const char* file : {"prefs.json", "GAME.db", "game_services.json"})
    if (std::filesystem::exists(data_dir / file, ec)) return true;
  return false;
}

// A folder made for one run under the temporary folder, removed with everything in it at the
// run's end.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix) {
    std::error_code ec;
    std::string templ = (std::filesystem::temp_directory_path(ec) / (prefix + "-XXXXXX")).string();
    if (!ec && ::mkdtemp(templ.data())) path_ = templ;
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // Empty when it could not be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Where the next start opens the window.
void RememberWindow(const SdlWindow& window) {
  if (window.offscreen()) return;
  const SdlWindow::Rect r = window.WindowedRect();
  // Opened fullscreen and never windowed: nothing the player placed.
  if (!r.placed || r.width <= 0 || r.height <= 0) return;
  PreferenceKeys::WINDOW_X.Set(r.x);
  PreferenceKeys::WINDOW_Y.Set(r.y);
  PreferenceKeys::WINDOW_W.Set(r.width);
  PreferenceKeys::WINDOW_H.Set(r.height);
}

}  // namespace

bool GameApp::Matches(const InputRecording& recording, std::string* error) const {
  const std::string file = options_.replay;
  // Another build or another scene file would play the same input differently.
  if (recording.game_version != Application::version())
    return *error = file + " was recorded by Ridgeline " + recording.game_version +
                    "; this is Ridgeline " + Application::version(),
           false;
  const std::filesystem::path content = options_.content_dir.empty()
                                            ? DefaultContentDir()
                                            : std::filesystem::path(options_.content_dir);
  if (recording.scene_digest != 0 &&
      InputRecording::SceneDigest(content, recording.scene) != recording.scene_digest)
    return *error = file + " was recorded on another version of scene '" + recording.scene +
                    "', which has changed since",
           false;
  if (const std::optional<SceneStart>& start = recording.start) {
    if (start->vehicle_digest != 0 &&
        InputRecording::VehicleDigest(content, start->vehicle) != start->vehicle_digest)
      return *error = file + " was recorded with another version of vehicle '" + start->vehicle +
                      "', which has changed since",
             false;
    for (const RecordedSetting& setting : start->settings)
      if (!RacecourseMode::IsRunSetting(setting))
        return *error =
                   file + " carries setting '" + setting.key + "', which a replay does not change",
               false;
  }
  if (!options_.scene.empty() && options_.scene != recording.scene)
    return *error = file + " was recorded on scene '" + recording.scene + "', not '" +
                    options_.scene + "'",
           false;
  RuntimePlatform platform = recording.platform;
  if (options_.platform) ParseRuntimePlatform(*options_.platform, &platform);
  if (platform != recording.platform)
    return *error = file + " was recorded with --platform " +
                    std::string(RuntimePlatformName(recording.platform)),
           false;
  if (options_.fixed_step && std::bit_cast<std::uint32_t>(*options_.fixed_step) !=
                                 std::bit_cast<std::uint32_t>(recording.fixed_step)) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, recording.fixed_step).ptr;
    return *error = file + " was recorded with --fixed-step " + std::string(text, end), false;
  }
  if ((options_.width && *options_.width != recording.screen_width) ||
      (options_.height && *options_.height != recording.screen_height))
    return *error = file + " was recorded on a " + std::to_string(recording.screen_width) + "x" +
                    std::to_string(recording.screen_height) + " screen",
           false;
  return true;
}

int GameApp::FinishRecording(const Engine& engine, const ReplayInput* replay,
                             const InputRecorder* recorder) const {
  // A run recorded from a scene's start is compared on the scene alone: what came before it
  // (the menus, the objects they keep) is not part of the replay.
  const bool scene_only = replay && replay->recording().start;
  const std::uint64_t state = engine.StateHash(scene_only);
  if (options_.hash || !options_.record.empty() || replay) {
    const std::string hash = StateHasher::Hex(state);
    Log::Info("State hash " + hash + " after " + std::to_string(engine.time().frame_count) +
              " frames");
    if (options_.hash) std::cout << "state hash " << hash << std::endl;
  }
  if (replay) {
    const InputRecording& recording = replay->recording();
    const std::string total = std::to_string(recording.frames.size());
    Log::Info(replay->done() ? "Replay of " + options_.replay + " ended after " + total + " frames"
                             : "Replay of " + options_.replay + " stopped at frame " +
                                   std::to_string(replay->frames_played()) + " of " + total);
    if (replay->done() && recording.end_hash != 0) {
      if (state != recording.end_hash) {
        const std::string why = options_.replay + " ended in state " + StateHasher::Hex(state) +
                                ", but the recorded run ended in " +
                                StateHasher::Hex(recording.end_hash) +
                                ": the replay went its own way";
        std::cerr << "ridgeline: replay desynchronised: " << why << "\n";
        Log::Error("Replay desynchronised: " + why);
        return 7;
      }
      Log::Info("Replay of " + options_.replay + " matches its recording");
    }
  }
  if (!recorder || options_.record.empty()) return 0;
  std::string error;
  if (!recorder->recording().Save(options_.record, &error)) {
    std::cerr << "ridgeline: recording not written: " << error << "\n";
    Log::Error("Recording not written: " + error);
    return 6;
  }
  Log::Info("Recorded " + std::to_string(recorder->recording().frames.size()) + " frames to " +
            options_.record);
  return 0;
}

void GameApp::RunFrames(Engine& engine, ReplayInput* replay,
                        PreferenceStore::Batch& startup) const {
  constexpr float kFrame = 1.0f / 60.0f;
  // Headless and screenshot runs step simulated time as fast as they can; a played run
  // passes the real time each frame took and waits out the rest of its frame (FramePeriod).
  // A replay passes each frame's recorded time, and a played one waits that long.
  const bool real_time = !options_.headless && options_.screenshot.empty();
  std::optional<long> frames = options_.frames;
  if (!frames && !options_.seconds && !options_.screenshot.empty() && !replay) frames = 1;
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
    if (const int sig = QuitSignals::Received()) {
      Log::Info(std::string("Quitting on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
      break;
    }
    if (replay && replay->done()) break;
    const float step = replay ? replay->next_delta() : real_time ? delta : kFrame;
    engine.Frame(step);
    if (startup.open() && SceneManager::GetActiveScene().name != kStartupScene) startup.End();
    if (!real_time) continue;
    const ApplicationState& app = engine.application();
    // A recorded stall is not waited out in full.
    const auto period = replay ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::duration<float>(std::min(step, 0.25f)))
                               : FramePeriod(app.vsync, app.refresh_rate, app.frame_cap);
    deadline += period;
    const Clock::time_point now = Clock::now();
    if (now > deadline + period) deadline = now;  // far behind: do not sprint to catch up
    std::this_thread::sleep_until(deadline);
    const Clock::time_point end = Clock::now();
    // Whole microseconds: a recording keeps them in two bytes or so a frame.
    delta = InputRecording::RoundedDelta(std::chrono::duration<double>(end - last).count());
    last = end;
  }
}

bool GameApp::OpenFirstScene(Engine& engine, const std::string& scene) {
  if (scene != kStartupScene) {
    // The way through the menu would have chosen the level and made the database object.
    if (const int level = SceneLoader::LevelNumberOf(scene); level > 0)
      SceneLoader::_levelNo = level;
    // The garage sets mission mode before it opens a mission map or a bonus level.
    GameDB::MissionMode = scene.rfind("LandSpace_", 0) == 0 || scene.rfind("BonusLevel_", 0) == 0;
    DatabaseSpawner::Spawn(engine, kDatabaseTemplate);
    engine.StartNewObjects();
  }
  if (!engine.scenes().LoadNow(scene)) return false;
  // Started before the first frame, as the frame that opens a scene from the menu starts it.
  engine.StartNewObjects();
  return true;
}

void GameApp::PutBackSceneStart(Engine& engine, const SceneStart& start) {
  if (!start.vehicle.empty()) SceneLoader::active_car = start.vehicle;
  if (PreferenceStore* store = PreferenceStore::Find())
    for (const RecordedSetting& s : start.settings) {
      switch (s.kind) {
        case RecordedSetting::Kind::kInt:
          store->SetInt(s.key, s.int_value);
          break;
        case RecordedSetting::Kind::kFloat:
          store->SetFloat(s.key, s.float_value);
          break;
        case RecordedSetting::Kind::kString:
          store->SetString(s.key, s.string_value);
          break;
      }
    }
  engine.input().set_held(start.input);
  engine.application().paused = start.paused;
  engine.set_clock(start.clock);
}

int GameApp::Run() {
  // A recording is written when the run stops: a folder that is not there should not cost the
  // player the whole run.
  if (!options_.record.empty()) {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::absolute(options_.record, ec).parent_path();
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
      std::cerr << "ridgeline: cannot record to " << options_.record << ": " << folder
                << " is not a folder this program can write to\n";
      return 6;
    }
  }
  // A replay file is checked before anything touches the data folder.
  std::optional<InputRecording> recording;
  if (!options_.replay.empty()) {
    std::string error;
    recording.emplace();
    if (!InputRecording::Load(options_.replay, &*recording, &error) ||
        !Matches(*recording, &error)) {
      std::cerr << "ridgeline: replay refused: " << error << "\n";
      return 6;
    }
  }
  // A replay never touches the player's progress: without --data-dir it plays on a folder of
  // its own, gone when it ends.
  std::optional<TemporaryFolder> replay_folder;
  if (recording && options_.data_dir.empty()) {
    replay_folder.emplace("ridgeline-replay");
    if (replay_folder->path().empty()) {
      std::cerr << "ridgeline: cannot make a temporary data folder for the replay\n";
      return 1;
    }
  }
  const std::filesystem::path data_dir = replay_folder ? replay_folder->path()
                                         : options_.data_dir.empty()
                                             ? DefaultDataDir()
                                             : std::filesystem::path(options_.data_dir);
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec || !std::filesystem::is_directory(data_dir)) {
    std::cerr << "ridgeline: cannot use data folder " << data_dir << ": " << ec.message() << "\n";
    return 1;
  }
  bool held = false;
  std::string why;
  const QuitSignals quit_signals;
  const std::optional<DataFolderLock> lock = DataFolderLock::Take(data_dir, &held, &why);
  if (!lock) {
    std::cerr << "ridgeline: " << why << "\n";
    return held ? 5 : 1;
  }
  // The log is state, not data: it goes with an explicit data folder only, so test and replay
  // runs keep theirs apart.
  std::filesystem::path log_path = options_.log_file;
  if (log_path.empty()) {
    const std::filesystem::path folder =
        options_.data_dir.empty() ? DefaultStateDir() : std::filesystem::path(options_.data_dir);
    std::filesystem::create_directories(folder, ec);
    log_path = folder / "ridgeline.log";
  }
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
  settings.fixed_delta = options_.fixed_step.value_or(settings.fixed_delta);
  ParseRuntimePlatform(options_.platform.value_or("desktop"), &settings.platform);
  RegisterComponents();

  // A screenshot needs the renderer even in a headless run; the picture then comes from the
  // offscreen driver and no window ever shows.
  const bool render = !options_.headless || !options_.screenshot.empty();
  settings.model_geometry = render;  // nothing is drawn: no vertices to build
  Config loaded_config = Config::Load(Config::DefaultPath());
  WindowChoice chosen = ChooseWindow(options_, loaded_config);
  if (recording) {
    settings.platform = recording->platform;
    settings.fixed_delta = recording->fixed_step;
    chosen.width = recording->screen_width;
    chosen.height = recording->screen_height;
  }
  settings.screen_width = chosen.width;
  settings.screen_height = chosen.height;
  if ((recording || !options_.record.empty()) && HasSavedProgress(data_dir))
    Log::Warning("The data folder " + data_dir.string() +
                 " holds saved progress, which changes what a scene does: a replay matches its "
                 "recording only when both start from the same data (a fresh --data-dir)");

  int status = 0;
  // The clock reads these for as long as the engine lives.
  const HostSystemClocks host_clocks;
  {
    Engine engine(settings);
    engine.application().config = std::move(loaded_config);
    const Config& config = engine.application().config;
    if (const std::string language = config.GetString("language", ""); !language.empty())
      Localization::SetLanguage(language);
    // The start-up's writes (first-run markers, the update counter, the clock's reference)
    // reach the disk together, once the first scene past the start-up has started.
    PreferenceStore::Batch startup_writes(
        PreferenceStore::Install(engine, data_dir / "prefs.json"));
    {
      // The settings page's window choice needs the preferences; the size was chosen above.
      StoredWindowMode stored;
      if (const int f = PreferenceKeys::FULLSCREEN.Get(); f >= 0) stored.fullscreen = f == 1;
      if (const int v = PreferenceKeys::VSYNC.Get(); v >= 0) stored.vsync = v == 1;
      if (const int cap = PreferenceKeys::FRAMECAP.Get(); cap >= 0) stored.frame_cap = cap;
      if (PreferenceKeys::WINDOW_W.Get() > 0 && !recording) {
        stored.width = PreferenceKeys::WINDOW_W.Get();
        stored.height = PreferenceKeys::WINDOW_H.Get();
        stored.x = PreferenceKeys::WINDOW_X.Get();
        stored.y = PreferenceKeys::WINDOW_Y.Get();
      }
      const WindowChoice mode = ChooseWindow(options_, config, stored);
      if (!recording) {
        chosen.width = mode.width;
        chosen.height = mode.height;
      }
      chosen.placed = mode.placed;
      chosen.x = mode.x;
      chosen.y = mode.y;
      chosen.fullscreen = mode.fullscreen;
      chosen.vsync = mode.vsync;
      engine.application().frame_cap = mode.frame_cap;
    }
    // The player's keys and pad settings, from the controls page.
    if (!recording) engine.input().bindings().Parse(PreferenceKeys::CONTROLS.Get());
    // Timed unlocks count on this clock; its reference lives in the preferences installed above.
    TamperResistantClock::Install(engine, host_clocks);
    // Sign-in, achievements, leaderboards and the cloud copy, kept locally (see GameServices).
    GameServicesSettings services = GameServicesSettings::FromConfig(config, data_dir);
    if (!config.Has("services.smaller_is_better")) LeaderboardManager::RankFastestFirst(services);
    GameServices::Install(engine, std::move(services));
    // The real network in every run; tests of game code use the scripted transport instead.
    HttpLimits limits;
    if (const char* ca = std::getenv("SSL_CERT_FILE"); ca && *ca) limits.ca_file = ca;
    HttpClient::Install(engine, std::make_unique<CurlHttpTransport>(limits));
    ScriptedInput input;
    engine.input().set_source(&input);

    std::unique_ptr<SdlBackend> backend;
    if (render) {
      WindowOptions window;
      window.width = chosen.width;
      window.height = chosen.height;
      window.placed = chosen.placed;
      window.x = chosen.x;
      window.y = chosen.y;
      window.fullscreen = chosen.fullscreen;
      window.vsync = chosen.vsync && options_.screenshot.empty();
      window.offscreen = options_.headless;
      window.offscreen_fallback = !options_.screenshot.empty();
      std::string error;
      RenderSettings render;
      const bool real_time = !options_.headless && options_.screenshot.empty();
      render.measure_quality = real_time;
      // The settings page's tier, else config.json's; screenshot runs draw the high tier unless
      // told otherwise, so their pictures do not depend on the machine.
      const auto tier_of = [](int stored) -> std::optional<QualityTier> {
        if (stored < 0 || stored > 2) return std::nullopt;
        return static_cast<QualityTier>(stored);
      };
      std::optional<QualityTier> forced =
          real_time ? tier_of(PreferenceKeys::QUALITY.Get()) : std::nullopt;
      const std::string configured = config.GetString("quality", "auto");
      if (!forced) forced = ParseQualityTier(configured);
      if (!forced && configured != "auto")
        Log::Warning("config.json: quality \"" + configured +
                     "\" is not auto, low, medium or high");
      if (!forced && !real_time) forced = QualityTier::kHigh;
      engine.AddSystem(std::make_unique<QualityTiers>(
          forced, tier_of(PreferenceKeys::QUALITY_AUTO.Get()),
          [](QualityTier tier) { PreferenceKeys::QUALITY_AUTO.Set(static_cast<int>(tier)); }));
      backend = SdlBackend::Open(engine, window, render, &error);
      // A pad SDL does not know works once its line is in the player's gamecontrollerdb.txt.
      if (backend)
        SdlInput::AddMappings(Config::DefaultPath().parent_path() / "gamecontrollerdb.txt");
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
      GUISetting::ApplyStoredVolumes(audio, config.GetFloat("audio.volume", 1.0f));
    }
    // Every scene has the screenshot key and, on the desktop, the frame-rate readout's F3.
    engine.AddSystem(std::make_unique<ScreenshotKey>(engine));
    engine.AddSystem(std::make_unique<FpsReadKey>(engine));
    engine.AddSystem(std::make_unique<FullscreenKey>());
    engine.AddSystem(std::make_unique<PadRumble>());
    // After the backend, whose input it replaces.
    const bool real_time_run = !options_.headless && options_.screenshot.empty();
    if (options_.autopilot) {
      // Mission maps and bonus levels are towed, not raced.
      const bool tow =
          options_.scene.rfind("LandSpace_", 0) == 0 || options_.scene.rfind("BonusLevel_", 0) == 0;
      if (tow) {
        engine.AddSystem(std::make_unique<TowPilot>(engine));
      } else {
        // In a window someone watches, and takes over at the finish panel.
        engine.AddSystem(std::make_unique<Autopilot>(engine))->quitWhenDone = !real_time_run;
      }
    }
    std::optional<ReplayInput> replay;
    if (recording) {
      // The window may have come out another size; the game sees the recorded screen.
      engine.application().screen_width = recording->screen_width;
      engine.application().screen_height = recording->screen_height;
      replay.emplace(engine, std::move(*recording));
      engine.input().set_source(&*replay);
    }

    const std::string scene =
        replay ? replay->recording().scene
               : (options_.scene.empty() ? std::string(kStartupScene) : options_.scene);
    // Every run but a replay records the scenes that ask (a racecourse keeps its run for the
    // finish panel's "Save replay"); --record records the whole run as well.
    InputRecorder* recorder =
        replay ? nullptr
        : options_.record.empty()
            ? engine.AddSystem(std::make_unique<InputRecorder>(engine))
            : engine.AddSystem(std::make_unique<InputRecorder>(engine, scene));
    // Last of the app's systems, so the UI (which it makes) routes input after them, as when a
    // scene's first widget makes it.
    UIClickSound::Install(engine);
    // A run recorded from a scene's start begins where that scene found the game.
    if (replay && replay->recording().start) PutBackSceneStart(engine, *replay->recording().start);
    Log::Info("Ridgeline " + Application::version() + " (" +
              std::string(RuntimePlatformName(settings.platform)) +
              (options_.headless ? ", headless" : "") + "), data in " + data_dir.string());
    // A scene opened without the garage drives the vehicle the garage would have sent.
    if (status == 0 && scene != kStartupScene && scene != "Main")
      SceneLoader::active_car = GarageVehicle(engine, SceneLoader::active_car);
    if (status != 0) {
      // No window: nothing to run.
    } else if (!OpenFirstScene(engine, scene)) {
      status = 2;
    } else {
      RunFrames(engine, replay ? &*replay : nullptr, startup_writes);
      // Before the quit below, whose handlers may still change things.
      status = FinishRecording(engine, replay ? &*replay : nullptr, recorder);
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
      // From here to the engine's end the writes (quit handlers, the window, the garage's
      // camera, the clock's last reference) reach the disk together as the store closes.
      if (PreferenceStore* prefs = engine.GetSystem<PreferenceStore>())
        prefs->HoldSavesUntilClosed();
      engine.QuitApplication();
      if (backend && options_.screenshot.empty() && !replay) RememberWindow(backend->window());
      Log::Info("Stopped after " + std::to_string(engine.time().frame_count) + " frames, " +
                std::to_string(engine.time().time) + " s of game time");
    }
    backend.reset();
  }
  Log::RemoveSink(file_sink);
  return status;
}

}  // namespace rl
