// Cost of opening a challenge level: the generated scene file read and built (UI, ground with
// its height field, lines, gates, camera rigs) and its first frame, in which Jeep_03 is spawned
// from its template and every behaviour starts. Read from this build's content folder, where
// rl_level_gen wrote the scenes; arguments are level numbers, from the smallest course to the
// largest. Headless: no window, so the ground's mesh upload to the GPU is not included.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_game_data.h"
#include "levels/scene_loader.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"

namespace rl {
namespace {

void BM_LoadLevelScene(benchmark::State& state) {
  const BenchGameData data;
  if (!data.ok()) {
    state.SkipWithError("cannot make a data folder");
    return;
  }
  const std::string scene = SceneLoader::LevelSceneName(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Engine engine(data.settings());
    data.Install(engine);
    const auto start = std::chrono::steady_clock::now();
    if (!engine.scenes().LoadNow(scene)) {
      state.SkipWithError((scene + " does not load from " RL_BENCH_CONTENT_DIR).c_str());
      break;
    }
    engine.Frame(0.02f);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_LoadLevelScene)
    ->Arg(1)
    ->Arg(125)
    ->Arg(250)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rl
