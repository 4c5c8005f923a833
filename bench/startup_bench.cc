// Cost of starting the game headless to its main menu: the engine and its preference store, the
// start-up scene opened as the first scene, and 1/60 s frames until "Main" has run its first
// frame (the garage built, its vehicles spawned, the database object made, the music set up),
// against opening the first challenge level (T1_01) and its first frame in the same run. Both
// sides start from the same returning player's data folder, so neither makes a fresh database;
// the two alternate, so a busy machine weighs on both alike, and each pair gives one ratio.
// music_bytes is what the menu and gameplay tracks hold in memory (streamed tracks hold none:
// a headless run decodes no music). Process start (loading the libraries) is not included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

}  // namespace
}  // namespace rl
