// Cost of starting the game headless to its main menu: the engine and its preference store, the
// start-up scene opened as the first scene, and 1/60 s frames until "Main" has run its first
// frame (the garage built, its vehicles spawned, the database object made, the music set up),
// against opening the first challenge level (T1_01) and its first frame in the same run. Both
// sides start from the same returning player's data folder, so neither makes a fresh database;
// the two alternate, so a busy machine weighs on both alike, and each pair gives one ratio.
// music_bytes is what the menu and gameplay tracks hold in memory (streamed tracks hold none:
// a headless run decodes no music). Process start (loading the libraries) is not included.

// BM_ProcessStartToMainMenu is the same start as a player's: the ridgeline binary beside this
// one, run headless to the main menu (130 frames) with process start and library loading
// included, against `ridgeline --version` (the bare process start) alternately.
// BM_ProcessAutopilotRun runs a whole challenge level headless with the autopilot
// (`--scene T1_120 --autopilot`) and reports times_real: game seconds per wall second.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_game_data.h"
#include "garage/music_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"

namespace rl {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds from a fresh engine to the first frame of `scene` having run; frames of 1/60 s.
// Negative when the scene is not reached within 10 s of game time.
double OpenAndReach(const BenchGameData& data, const std::string& first, const std::string& scene,
                    double* music_bytes) {
  const Clock::time_point start = Clock::now();
  EngineSettings settings = data.settings();
  settings.model_geometry = false;  // as headless: nothing is drawn
  Engine engine(settings);
  data.Install(engine);
  if (!GameApp::OpenFirstScene(engine, first)) return -1;
  int frames = 0;
  while (SceneManager::GetActiveScene().name != scene && frames < 600) {
    engine.Frame(1.0f / 60.0f);
    ++frames;
  }
  if (SceneManager::GetActiveScene().name != scene) return -1;
  engine.Frame(1.0f / 60.0f);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (music_bytes) {
    *music_bytes = 0;
    for (const MusicManager* m : engine.FindObjectsOfType<MusicManager>())
      for (const AudioClipPtr& clip : {m->mainClip, m->gamePlayClip})
        if (clip) *music_bytes += static_cast<double>(clip->data().size() * sizeof(int16_t));
  }
  return seconds;
}

void BM_StartToMainMenu(benchmark::State& state) {
  const BenchGameData data;
  if (!data.ok()) {
    state.SkipWithError("cannot make a data folder");
    return;
  }
  // A returning player: the database and preferences exist before the timed starts.
  if (OpenAndReach(data, "Startup", "Main", nullptr) < 0) {
    state.SkipWithError("the start-up scene does not reach Main");
    return;
  }
  std::vector<double> ratios;
  double start_seconds = 0, level_seconds = 0, music_bytes = 0;
  for (auto _ : state) {
    const double start = OpenAndReach(data, "Startup", "Main", &music_bytes);
    state.PauseTiming();
    const double level = OpenAndReach(data, "T1_01", "T1_01", nullptr);
    state.ResumeTiming();
    if (start < 0 || level < 0) {
      state.SkipWithError("a scene did not load");
      return;
    }
    start_seconds += start;
    level_seconds += level;
    ratios.push_back(start / level);
  }
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = start_seconds * 1e3 / n;
  state.counters["level_ms"] = level_seconds * 1e3 / n;
  state.counters["music_bytes"] = music_bytes;
  state.counters["pair_ratio_min"] = ratios.front();
  state.counters["pair_ratio_median"] = ratios[ratios.size() / 2];
  state.counters["pair_ratio_max"] = ratios.back();
}
BENCHMARK(BM_StartToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(15);

// The game binary built beside this benchmark; empty when it is not there.
std::string GameBinary() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path game = exe.parent_path() / "ridgeline";
  return !ec && std::filesystem::exists(game, ec) ? game.string() : std::string();
}

// Wall seconds of one run of `args` to its exit; negative when it did not exit with 0.
double RunProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ProcessStartToMainMenu(benchmark::State& state) {
  const BenchGameData data;
  const std::string game = GameBinary();
  if (!data.ok() || game.empty()) {
    state.SkipWithError("no data folder, or no ridgeline binary beside the benchmark");
    return;
  }
  const std::vector<std::string> start = {game,
                                          "--headless",
                                          "--frames",
                                          "130",
                                          "--data-dir",
                                          data.settings().data_dir.string(),
                                          "--content-dir",
                                          RL_BENCH_CONTENT_DIR};
  // A returning player, as above.
  if (RunProcess(start) < 0) {
    state.SkipWithError("the game did not start");
    return;
  }
  std::vector<double> ratios;
  double start_seconds = 0, bare_seconds = 0;
  for (auto _ : state) {
    const double run = RunProcess(start);
    state.PauseTiming();
    const double bare = RunProcess({game, "--version"});
    state.ResumeTiming();
    if (run < 0 || bare < 0) {
      state.SkipWithError("a run failed");
      return;
    }
    start_seconds += run;
    bare_seconds += bare;
    ratios.push_back(run / bare);
  }
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = start_seconds * 1e3 / n;
  state.counters["bare_process_ms"] = bare_seconds * 1e3 / n;
  state.counters["pair_ratio_min"] = ratios.front();
  state.counters["pair_ratio_median"] = ratios[ratios.size() / 2];
  state.counters["pair_ratio_max"] = ratios.back();
}
BENCHMARK(BM_ProcessStartToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(15);

// Game seconds of the run the log in `data_dir` ends with ("Stopped after N frames, S s of game
// time"), or 0.
double LoggedGameSeconds(const std::filesystem::path& data_dir) {
  std::ifstream log(data_dir / "ridgeline.log");
  double seconds = 0;
  for (std::string line; std::getline(log, line);) {
    const size_t at = line.find("Stopped after ");
    long frames = 0;
    double s = 0;
    if (at != std::string::npos &&
        std::sscanf(line.c_str() + at, "Stopped after %ld frames, %lf s", &frames, &s) == 2)
      seconds = s;
  }
  return seconds;
}

void BM_ProcessAutopilotRun(benchmark::State& state) {
  const BenchGameData data;
  const std::string game = GameBinary();
  if (!data.ok() || game.empty()) {
    state.SkipWithError("no data folder, or no ridgeline binary beside the benchmark");
    return;
  }
  const std::filesystem::path folder = data.settings().data_dir;
  const std::vector<std::string> run = {game,
                                        "--headless",
                                        "--scene",
                                        "T1_120",
                                        "--autopilot",
                                        "--data-dir",
                                        folder.string(),
                                        "--content-dir",
                                        RL_BENCH_CONTENT_DIR};
  double wall = 0, game_seconds = 0;
  for (auto _ : state) {
    const double seconds = RunProcess(run);
    if (seconds < 0) {
      state.SkipWithError("the run failed");
      return;
    }
    wall += seconds;
    game_seconds += LoggedGameSeconds(folder);
  }
  state.counters["game_s"] = game_seconds / static_cast<double>(state.iterations());
  state.counters["times_real"] = wall > 0 ? game_seconds / wall : 0;
}
BENCHMARK(BM_ProcessAutopilotRun)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace rl
