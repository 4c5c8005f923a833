// Whole-game replays: an autopilot run of a challenge level recorded by one ridgeline process
// replays to the same state hash in another, separately started one and twice more inside this
// process; one changed input frame gives another hash; a file that is damaged, or a command
// line that names other settings than the recording's, is refused in one line. Every run gets
// a fresh data folder and an empty configuration folder, as a replay must.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/command_line.h"
#include "app/game_app.h"
#include "core/log.h"
#include "levels/scene_loader.h"
#include "platform/engine/engine.h"
#include "platform/engine/input_recorder.h"
#include "platform/engine/input_recording.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/state_hasher.h"
#include "platform/store/preference_store.h"
#include "support/scoped_no_leak_check.h"

extern char** environ;

namespace rl {
namespace {

namespace fs = std::filesystem;

struct Exit {
  int status = -1;
  std::string out, err;
};

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string templ = (fs::temp_directory_path() / "rl-replay-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    fs::create_directories(dir_ / "config");
    // The player's own config.json (language, window) must not reach these runs.
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    recording_ = dir_ / "T1_05.rlinput";
    const fs::path data = FreshDataDir();
    const Exit run = Run({"--headless", "--scene", "T1_05", "--autopilot", "--seconds", "60",
                          "--record", recording_.string(), "--hash", "--data-dir", data.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
    hash_line_ = run.out;
    ASSERT_EQ(hash_line_.rfind("state hash ", 0), 0u) << hash_line_;
    ASSERT_EQ(hash_line_.size(), 11u + 16 + 1) << hash_line_;
    const std::string log = Read(data / "ridgeline.log");
    ASSERT_NE(log.find("Autopilot: vehicle at rest"), std::string::npos)
        << "the recorded run drives the level to its finish\n"
        << log;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // The ridgeline program in a new process (spawned and exec'd, sharing nothing with this one),
  // with the build's generated levels.
  static Exit Run(std::vector<std::string> args) {
    args.insert(args.begin(), {RL_RIDGELINE, "--content-dir", RL_BUILD_CONTENT_DIR});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Exit exit;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) exit.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&files);
    exit.out = Read(out);
    exit.err = Read(err);
    return exit;
  }

  // The same program inside this process, on a fresh engine: the state hash it logged.
  static std::string RunHere(std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--content-dir", RL_BUILD_CONTENT_DIR, "--data-dir",
                               FreshDataDir().string()});
    CommandLine options;
    std::string error;
    EXPECT_TRUE(ParseCommandLine(args, &options, &error)) << error;
    ScopedLogCapture log;
    EXPECT_EQ(GameApp(options).Run(), 0);
    for (const std::string& line : log.sink().Lines())
      if (line.rfind("State hash ", 0) == 0) return "state hash " + line.substr(11, 16) + "\n";
    return "no state hash logged";
  }

  static fs::path FreshDataDir() { return dir_ / ("data" + std::to_string(++data_dirs_)); }

  static fs::path dir_;
  static fs::path recording_;
  static std::string hash_line_;
  static int data_dirs_;
};

fs::path ReplayTest::dir_;
fs::path ReplayTest::recording_;
std::string ReplayTest::hash_line_;
int ReplayTest::data_dirs_ = 0;

TEST_F(ReplayTest, AnotherProcessReplaysTheRecordingToTheSameHash) {
  const fs::path data = FreshDataDir();
  const Exit replay =
      Run({"--headless", "--replay", recording_.string(), "--hash", "--data-dir", data.string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, hash_line_);
  InputRecording recording;
  std::string error;
  ASSERT_TRUE(InputRecording::Load(recording_, &recording, &error)) << error;
  EXPECT_EQ(recording.scene, "T1_05");
  EXPECT_GT(recording.frames.size(), 300u);
  EXPECT_EQ(recording.scene_digest, InputRecording::SceneDigest(RL_BUILD_CONTENT_DIR, "T1_05"));
  EXPECT_NE(recording.scene_digest, 0u) << "the scene's file was read";
  const std::string log = Read(data / "ridgeline.log");
  EXPECT_NE(log.find("Replay of " + recording_.string() + " ended after " +
                     std::to_string(recording.frames.size()) + " frames"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Car Finish"), std::string::npos) << "the replay drove through the finish";
  EXPECT_EQ(log.find("saved progress"), std::string::npos) << log;
}

// A player records in a window, where every camera rig and wheel model moves; the check runs
// headless, where they are left be. Both hash the same. A headless run with a screenshot draws
// as a window does.
TEST_F(ReplayTest, ARunRecordedWhileDrawnReplaysHeadlessToItsHash) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const fs::path drawn_recording = dir_ / "T1_05-drawn.rlinput";
  const ScopedNoLeakCheck gl_driver_bytes;  // the drawn run's offscreen window
  const Exit drawn =
      Run({"--headless", "--scene", "T1_05", "--autopilot", "--seconds", "8", "--screenshot",
           (dir_ / "T1_05.png").string(), "--width", "160", "--height", "90", "--record",
           drawn_recording.string(), "--hash", "--data-dir", FreshDataDir().string()});
  if (drawn.status == 3) GTEST_SKIP() << "no EGL device for the offscreen driver";
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  ASSERT_TRUE(fs::exists(dir_ / "T1_05.png")) << "the run was drawn";
  const Exit replay = Run({"--headless", "--replay", drawn_recording.string(), "--hash",
                           "--data-dir", FreshDataDir().string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, drawn.out);
  EXPECT_EQ(drawn.out.rfind("state hash ", 0), 0u) << drawn.out;
}

TEST_F(ReplayTest, TwoReplaysInOneProcessGiveTheRecordedHash) {
  EXPECT_EQ(RunHere({"--replay", recording_.string()}), hash_line_);
  // Options that agree with the recording are welcome.
  EXPECT_EQ(RunHere({"--replay", recording_.string(), "--scene", "T1_05", "--platform", "desktop",
                     "--fixed-step", "0.02", "--width", "1280"}),
            hash_line_);
}

TEST_F(ReplayTest, OneChangedInputFrameGivesAnotherHash) {
  InputRecording recording;
  std::string error;
  ASSERT_TRUE(InputRecording::Load(recording_, &recording, &error)) << error;
  // The first throttle change past the middle of the run: for one frame's worth of control
  // the vehicle brakes instead.
  InputEvent* throttle = nullptr;
  for (size_t f = recording.frames.size() / 2; f < recording.frames.size() && !throttle; ++f)
    for (InputEvent& e : recording.frames[f].events)
      if (e.type == InputEvent::Type::kAxis && e.axis == "Vertical" && e.value.x > 0) {
        throttle = &e;
        break;
      }
  ASSERT_NE(throttle, nullptr);
  throttle->value.x = -throttle->value.x;
  const fs::path changed = dir_ / "changed.rlinput";
  ASSERT_TRUE(recording.Save(changed, &error)) << error;
  const Exit replay = Run({"--headless", "--replay", changed.string(), "--hash", "--data-dir",
                           FreshDataDir().string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  ASSERT_EQ(Lines(replay.out).size(), 1u) << replay.out;
  EXPECT_NE(replay.out, hash_line_);
}

// A racecourse opened first is recorded from its start; the finish panel's "Save replay" (the
// autopilot presses it once the vehicle is at rest) keeps the run under <data>/replays, and a
// new process plays that file to the hash the run ended with.
TEST_F(ReplayTest, ARacecourseRunSavedFromItsFinishPanelReplaysInANewProcess) {
  const fs::path data = FreshDataDir();
  const Exit run = Run({"--headless", "--scene", "Terrain_Real_Racecourse", "--autopilot",
                        "--seconds", "400", "--hash", "--data-dir", data.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<fs::path> saved;
  for (const fs::directory_entry& e : fs::directory_iterator(data / "replays"))
    saved.push_back(e.path());
  ASSERT_EQ(saved.size(), 1u);
  const std::string name = saved[0].filename().string();
  EXPECT_EQ(name.rfind("Terrain_Real_Racecourse_20", 0), 0u) << name;
  EXPECT_EQ(saved[0].extension(), ".replay");
  InputRecording recording;
  std::string error;
  ASSERT_TRUE(InputRecording::Load(saved[0], &recording, &error)) << error;
  EXPECT_EQ(recording.scene, "Terrain_Real_Racecourse");
  // A replay of three minutes at 60 frames a second stays well under 100 KB.
  const double seconds = recording.frames.size() / 60.0;
  const double per_three_minutes = fs::file_size(saved[0]) * (180 / seconds);
  std::printf("racecourse replay: %zu bytes for %.0f s, %.0f bytes per 3 minutes\n",
              static_cast<size_t>(fs::file_size(saved[0])), seconds, per_three_minutes);
  EXPECT_GT(seconds, 30);
  EXPECT_LT(per_three_minutes, 100'000);

  ASSERT_TRUE(recording.start) << "recorded from the scene's start";
  ASSERT_NE(recording.end_hash, 0u);
  const std::string log = Read(data / "ridgeline.log");
  EXPECT_NE(log.find("state hash " + StateHasher::Hex(recording.end_hash)), std::string::npos)
      << log;

  const fs::path replay_data = FreshDataDir();
  const Exit replay = Run(
      {"--headless", "--replay", saved[0].string(), "--hash", "--data-dir", replay_data.string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, "state hash " + StateHasher::Hex(recording.end_hash) + "\n");
  EXPECT_NE(Read(replay_data / "ridgeline.log").find("matches its recording"), std::string::npos);
}

// As a player gets there: the start-up scene, the garage, "Start", "Racecourses", the first map,
// all tapped on the screen at frame times that vary as a window's do, with the paint, tuning and
// camera changed from their defaults. The autopilot drives the map and presses "Save replay";
// a new process plays the file to the state hash the run ended on. A header changed since, or
// one that asks to change another setting, is refused before the run; a start the scene would
// not have found plays to another state and says so.
TEST_F(ReplayTest, ARunReachedThroughTheGarageReplaysInANewProcess) {
  const fs::path data = FreshDataDir();
  fs::create_directories(data);
  RegisterComponents();
  EngineSettings settings;
  settings.content_dir = RL_BUILD_CONTENT_DIR;
  settings.data_dir = data;
  fs::path saved;
  InputRecording recording;
  std::string vehicle, key;
  {
    Engine engine(settings);
    PreferenceStore& prefs = PreferenceStore::Install(engine, data / "prefs.json");
    ScriptedInput taps;
    engine.input().set_source(&taps);
    engine.AddSystem(std::make_unique<InputRecorder>(engine));
    int frame = 0;
    // 1/60 s give or take, in whole microseconds as a window's frames come, so the fixed steps
    // owed when the map opens are not a whole step.
    const auto step = [&] {
      engine.Frame(InputRecording::RoundedDelta(1.0 / 60 + 0.003 * (frame++ % 5)));
    };
    const auto arrive = [&](const std::string& scene) {
      for (int i = 0; i < 2000 && engine.scenes().active().name != scene; ++i) step();
      return engine.scenes().active().name == scene;
    };
    ASSERT_TRUE(GameApp::OpenFirstScene(engine, kStartupScene));
    ASSERT_TRUE(arrive("Main"));
    for (int i = 0; i < 60; ++i) step();  // the garage's loading delay
    // The shown vehicle's tuning and paint, and the camera, away from their defaults.
    vehicle = SceneLoader::active_car.get();
    std::string error;
    const Json* vehicle_template = engine.templates().Get("CARS/" + vehicle, &error);
    ASSERT_NE(vehicle_template, nullptr) << error;
    std::vector<const Json*> parts = {&(*vehicle_template)["objects"][0]};
    for (size_t i = 0; i < parts.size(); ++i) {
      for (const Json& c : parts[i]->value("components", Json::array()))
        if (c.value("type", "") == "MechanicTuning") key = c["MDefault"].value("KEY", "");
      if (const auto children = parts[i]->find("children"); children != parts[i]->end())
        for (const Json& child : *children) parts.push_back(&child);
    }
    ASSERT_FALSE(key.empty()) << vehicle;
    prefs.SetFloat(key + "wheelRadius", 0.8f);
    prefs.SetFloat(key + "springStrength", 0.3f);
    prefs.SetInt(vehicle + "_BaseColor", 2);
    prefs.SetInt("CAM", 1);
    // "Start" below the vehicle, "Racecourses" on the mode page, the first map.
    for (const Vector2 at : {Vector2{640, 80}, Vector2{430, 420}, Vector2{640, 510}}) {
      taps.MouseMove(at);
      taps.TouchDown(0, at);
      step();
      taps.TouchUp(0, at);
      for (int i = 0; i < 30; ++i) step();
    }
    auto* pilot = engine.AddSystem(std::make_unique<Autopilot>(engine));
    ASSERT_TRUE(arrive("Terrain_Real_Racecourse")) << engine.scenes().active().name;
    for (int i = 0; i < 60 * 600 && !pilot->done(); ++i) step();
    ASSERT_TRUE(pilot->done());
    ASSERT_TRUE(fs::is_directory(data / "replays"));
    for (const fs::directory_entry& e : fs::directory_iterator(data / "replays")) saved = e.path();
    ASSERT_FALSE(saved.empty()) << "the autopilot pressed Save replay at the finish";
    ASSERT_TRUE(InputRecording::Load(saved, &recording, &error)) << error;
    EXPECT_EQ(recording.end_hash, engine.StateHash(true)) << "the hash of the frame it ends on";
  }
  ASSERT_TRUE(recording.start);
  const SceneStart& start = *recording.start;
  EXPECT_EQ(recording.scene, "Terrain_Real_Racecourse");
  EXPECT_EQ(start.vehicle, vehicle);
  EXPECT_GT(start.clock.frame_count, 100) << "the garage ran first";
  EXPECT_NE(start.clock.backlog, 0.0) << "a part of a fixed step was owed as the map opened";
  const auto setting = [&](const std::string& key) -> const RecordedSetting* {
    for (const RecordedSetting& s : start.settings)
      if (s.key == key) return &s;
    return nullptr;
  };
  ASSERT_NE(setting(key + "wheelRadius"), nullptr);
  EXPECT_EQ(setting(key + "wheelRadius")->float_value, 0.8f);
  ASSERT_NE(setting(vehicle + "_BaseColor"), nullptr);
  EXPECT_EQ(setting(vehicle + "_BaseColor")->int_value, 2);
  ASSERT_NE(setting("CAM"), nullptr);
  const double seconds = recording.frames.size() / 60.0;
  std::printf("garage racecourse replay: %zu bytes for %.0f s, %.0f bytes per 3 minutes\n",
              static_cast<size_t>(fs::file_size(saved)), seconds,
              fs::file_size(saved) * (180 / seconds));
  EXPECT_LT(fs::file_size(saved) * (180 / seconds), 100'000);

  const fs::path replay_data = FreshDataDir();
  const Exit replay =
      Run({"--headless", "--replay", saved.string(), "--hash", "--data-dir", replay_data.string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out, "state hash " + StateHasher::Hex(recording.end_hash) + "\n");
  EXPECT_NE(Read(replay_data / "ridgeline.log").find("matches its recording"), std::string::npos);

  const auto altered = [&](const char* name, auto change) {
    InputRecording r = recording;
    change(r);
    const fs::path path = dir_ / name;
    std::string error;
    EXPECT_TRUE(r.Save(path, &error)) << error;
    return path.string();
  };
  struct Case {
    std::string file;
    int status;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {altered("other_vehicle.replay", [](InputRecording& r) { r.start->vehicle_digest ^= 1; }), 6,
       "replay refused: " + (dir_ / "other_vehicle.replay").string() +
           " was recorded with another version of vehicle '" + vehicle +
           "', which has changed since"},
      {altered("other_setting.replay",
               [](InputRecording& r) {
                 r.start->settings.push_back({"AUTO_LOGIN", RecordedSetting::Kind::kInt, 1, 0, ""});
               }),
       6,
       "replay refused: " + (dir_ / "other_setting.replay").string() +
           " carries setting 'AUTO_LOGIN', which a replay does not change"},
      {altered("other_tuning.replay",
               [&](InputRecording& r) {
                 for (RecordedSetting& s : r.start->settings)
                   if (s.key == key + "wheelRadius") s.float_value = 0.2f;
               }),
       7, "replay desynchronised: "},
  };
  for (const Case& c : cases) {
    const fs::path case_data = FreshDataDir();
    const Exit run =
        Run({"--headless", "--replay", c.file, "--hash", "--data-dir", case_data.string()});
    EXPECT_EQ(run.status, c.status) << c.expected;
    // A refusal is one line; a run that went astray may have logged on its way.
    if (c.status == 6) {
      EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
    EXPECT_NE(run.err.find("ridgeline: " + c.expected), std::string::npos) << run.err;
  }
}

TEST_F(ReplayTest, ADamagedFileOrOtherSettingsAreRefusedInOneLineBeforeTheRun) {
  const std::string bytes = Read(recording_);
  const fs::path truncated = dir_ / "truncated.rlinput";
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const std::string file = recording_.string();
  // The same run as if made by another build, or on a scene file that has changed since.
  const auto altered = [&](const char* name, auto change) {
    InputRecording recording;
    std::string error;
    EXPECT_TRUE(InputRecording::Load(recording_, &recording, &error)) << error;
    change(recording);
    const fs::path path = dir_ / name;
    EXPECT_TRUE(recording.Save(path, &error)) << error;
    return path.string();
  };
  const std::string other_build =
      altered("other_build.rlinput", [](InputRecording& r) { r.game_version = "9.9.9"; });
  const std::string other_scene =
      altered("other_scene.rlinput", [](InputRecording& r) { r.scene_digest ^= 1; });
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"--replay", truncated.string()}, "damaged or incomplete"},
      {{"--replay", (dir_ / "missing.rlinput").string()}, "cannot open"},
      {{"--replay", file, "--scene", "T1_06"}, "was recorded on scene 'T1_05', not 'T1_06'"},
      {{"--replay", file, "--platform", "android"}, "was recorded with --platform desktop"},
      {{"--replay", file, "--fixed-step", "0.01"}, "was recorded with --fixed-step 0.02\n"},
      {{"--replay", file, "--height", "1080"}, "was recorded on a 1280x720 screen"},
      {{"--replay", other_build}, "was recorded by Ridgeline 9.9.9; this is Ridgeline "},
      {{"--replay", other_scene}, "on another version of scene 'T1_05', which has changed since"},
      // Not after the whole run, when the recording would be lost.
      {{"--scene", "T1_05", "--record", (dir_ / "no-such-folder" / "run.rlinput").string()},
       "cannot record to"},
  };
  for (const Case& c : cases) {
    const fs::path data = FreshDataDir();
    std::vector<std::string> args = {"--headless", "--hash", "--data-dir", data.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Exit run = Run(args);
    EXPECT_EQ(run.status, 6) << c.expected;
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("ridgeline: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "no hash for a run that did not happen";
    EXPECT_FALSE(fs::exists(data)) << "refused before the data folder was touched";
  }
}

TEST(ReplayCommandLineTest, ReplayExcludesRecordingAndTheAutopilot) {
  for (const auto& [args, expected] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--replay", "a", "--record", "b"}, "--record and --replay cannot be used together"},
           {{"--autopilot", "--replay", "a"}, "--replay and --autopilot cannot be used together"},
           {{"--replay"}, "--replay needs a value"},
           {{"--record", ""}, "--record needs a file name"},
       }) {
    CommandLine options;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, &options, &error)) << expected;
    EXPECT_EQ(error, expected);
  }
  CommandLine options;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--record", "run.rlinput", "--hash"}, &options, &error));
  EXPECT_EQ(options.record, "run.rlinput");
  EXPECT_TRUE(options.hash);
}

}  // namespace
}  // namespace rl
