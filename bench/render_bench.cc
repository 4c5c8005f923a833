// Frame time of the renderer at 1280x720 through SDL's offscreen driver, each iteration one
// whole engine frame followed by glFinish, so the time includes the rasteriser's work.
// Reported: median and 99th percentile frame time, frames over a 60 Hz budget, draw calls.
// Each benchmark runs pinned to two cores, with Mesa's software rasteriser told to use two
// threads, so the figures stand for a modest two-core machine whatever this one has.
//
//  BM_RenderTerrainAnd200Boxes  a 256 x 256 m terrain (a TerrainCollider, drawn as the
//      terrain renderer draws it) with 200 boxes on it, seen from chase height. Arguments:
//      whether the boxes are static (merged by the batcher), the multisampling (-1: the
//      default for the GPU, none on llvmpipe) and whether the sun casts shadows.
//  BM_RenderDriveTest  the DriveTest course with Jeep_03 on the autopilot and the game's
//      default render settings.
//  BM_RenderChallengeLevel  a generated challenge level (argument: its number) driven by the
//      autopilot with the game's default settings at a quality tier ("tier": 0 low, 1 medium,
//      2 high, forced as the settings page forces it), with its props ("dressing" 1) or with
//      the dressing switched off before it is placed (0), for what the props cost. The low
//      tier's budget on two cores: median 16.7 ms, 99th percentile 33 ms.
//  BM_RenderParticles  challenge level 1 at the medium tier and level 180 (snow) at the low tier
//      (no shadow map on either: the vehicle's blob shadow shows). Frames take turns: one with
//      the particle field topped up to as many puffs of dust round the vehicle as the tier
//      allows, the next with nothing in it (no blob either), so a busy machine slows both alike;
//      reported are each kind's median and their ratio, and the draw calls and quads of the full
//      frames.
//
// `make bench-render` runs the render benchmarks under taskset on cores 0 and 1.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "bench_game_data.h"
#include "core/random.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/particle_field.h"
#include "platform/engine/quality_tiers.h"
#include "platform/engine/scene_manager.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

// Rolling hills: a few octaves of sines, 0..~12 m.
float HillHeight(float x, float z) {
  return 4.0f + 3.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f) +
         1.5f * std::sin(x * 0.13f + 1.7f) * std::sin(z * 0.11f) +
         0.4f * std::sin(x * 0.7f) * std::cos(z * 0.53f);
}

void BuildScene(Engine& engine, bool static_boxes) {
  constexpr int kSamples = 257;
  std::vector<float> heights(static_cast<size_t>(kSamples * kSamples));
  for (int z = 0; z < kSamples; ++z)
    for (int x = 0; x < kSamples; ++x)
      heights[static_cast<size_t>(z * kSamples + x)] =
          HillHeight(static_cast<float>(x), static_cast<float>(z));
  GameObject* ground = engine.CreateGameObject("Terrain");
  ground->transform().set_position({-128, 0, -128});
  auto* terrain = ground->AddComponent<TerrainCollider>();
  terrain->set_resolutionX(kSamples);
  terrain->set_resolutionZ(kSamples);
  terrain->set_heights(std::move(heights));

  Random random(7);
  const Color palette[] = {{0.8f, 0.5f, 0.2f, 1}, {0.6f, 0.6f, 0.65f, 1}, {0.3f, 0.45f, 0.7f, 1}};
  for (int i = 0; i < 200; ++i) {
    GameObject* box = engine.CreateGameObject("Box" + std::to_string(i));
    const float x = random.Range(-60.0f, 60.0f), z = random.Range(-20.0f, 100.0f);
    const float size = random.Range(0.6f, 2.0f);
    box->transform().set_position({x, HillHeight(x + 128, z + 128) + size * 0.5f, z});
    box->transform().set_localScale({size, size, size});
    box->transform().set_eulerAngles({0, random.Range(0.0f, 360.0f), 0});
    auto* r = box->AddComponent<MeshRenderer>();
    r->material().set_color(palette[i % 3]);
    r->isStatic = static_boxes;
  }
  GameObject* cam = engine.CreateGameObject("Camera");
  cam->transform().set_position({0, 14, -40});
  cam->transform().LookAt({0, 4, 30});
  cam->AddComponent<Camera>()->farClipPlane = 600;
}

// Keeps this thread, and every thread it starts (the rasteriser's), on the first two cores it
// may use, and puts the old set back when it goes. LP_NUM_THREADS is read when the GL driver
// makes its screen, which each benchmark's window does afresh.
class TwoCorePin {
 public:
  TwoCorePin() {
    if (sched_getaffinity(0, sizeof(saved_), &saved_) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
      if (!CPU_ISSET(cpu, &saved_)) continue;
      CPU_SET(cpu, &two);
      ++taken;
    }
    pinned_ = sched_setaffinity(0, sizeof(two), &two) == 0;
    if (const char* threads = getenv("LP_NUM_THREADS")) saved_threads_ = threads;
    setenv("LP_NUM_THREADS", "2", 1);
  }
  ~TwoCorePin() {
    if (pinned_) sched_setaffinity(0, sizeof(saved_), &saved_);
    if (saved_threads_)
      setenv("LP_NUM_THREADS", saved_threads_->c_str(), 1);
    else
      unsetenv("LP_NUM_THREADS");
  }
  TwoCorePin(const TwoCorePin&) = delete;
  TwoCorePin& operator=(const TwoCorePin&) = delete;
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t saved_{};
  bool pinned_ = false;
  std::optional<std::string> saved_threads_;
};

// Times one whole frame per iteration, up to the rasteriser's last pixel, and reports the
// median and 99th percentile frame time, frames over a 60 Hz budget, and the last frame's draw
// calls and triangles. Also the processor time every thread of the process spent per frame
// ("cpu_ms"): on a machine busy with other work the wall times grow, this much less, so it
// tells a change's cost apart from the neighbours' load (two cores: wall time >= cpu_ms / 2).
// "main_cpu_ms" is this (the game's) thread's share; the rest is the rasteriser's threads.
double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One frame drawn to the end, its wall time handed to the benchmark; returns it in ms.
double TimedFrame(benchmark::State& state, Engine& engine, SdlBackend& backend) {
  const auto start = std::chrono::steady_clock::now();
  engine.Frame(1.0f / 60.0f);
  backend.renderer().Finish();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(seconds);
  return seconds * 1000;
}

void TimeFrames(benchmark::State& state, Engine& engine, SdlBackend& backend,
                const TwoCorePin& pin) {
  std::vector<double> ms;
  const double cpu_start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double main_start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : state) ms.push_back(TimedFrame(state, engine, backend));
  if (ms.empty()) return;
  const auto per_frame = [&](double seconds) {
    return seconds * 1000 / static_cast<double>(ms.size());
  };
  state.counters["cpu_ms"] = per_frame(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start);
  state.counters["main_cpu_ms"] = per_frame(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main_start);
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
  };
  const RenderStats& stats = backend.renderer().stats();
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["over_16.7ms"] =
      static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double t) { return t > 16.7; }));
  state.counters["draw_calls"] = stats.draw_calls;
  state.counters["shadow_draws"] = stats.shadow_draw_calls;
  state.counters["triangles"] = stats.triangles;
  // 2 when the pin took, 0 when the machine refused it and the run used every core.
  state.counters["pinned_cores"] = pin.pinned() ? 2 : 0;
}

void BM_RenderTerrainAnd200Boxes(benchmark::State& state) {
  const TwoCorePin pin;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EngineSettings settings;
  settings.screen_width = 1280;
  settings.screen_height = 720;
  Engine engine(settings);
  WindowOptions window;
  window.offscreen = true;
  window.vsync = false;
  std::string error;
  RenderSettings render;
  render.msaa_samples = static_cast<int>(state.range(1));
  render.shadows = state.range(2) != 0;
  std::unique_ptr<SdlBackend> backend = SdlBackend::Open(engine, window, render, &error);
  if (!backend) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  BuildScene(engine, state.range(0) != 0);
  for (int i = 0; i < 10; ++i) engine.Frame(1.0f / 60.0f);  // uploads and batches first
  backend->renderer().Finish();

  TimeFrames(state, engine, *backend, pin);
}
BENCHMARK(BM_RenderTerrainAnd200Boxes)
    ->ArgNames({"static", "msaa", "shadows"})
    ->Args({0, -1, 1})  // the game's defaults (multisampling picked by the GPU)
    ->Args({1, -1, 1})
    ->Args({1, -1, 0})
    ->Args({1, 4, 1})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Sets the particle field before each frame is drawn: topped up to a full pool of dust puffs
// round the player's vehicle, or emptied (blob too).
class ParticleLoad : public EngineSystem {
 public:
  explicit ParticleLoad(Engine& engine) : engine_(engine) {}
  bool full = true;
  void AfterLateUpdate() override {
    ParticleField* field = engine_.GetSystem<ParticleField>();
    if (!field) return;
    if (!full) {
      field->Clear();
      return;
    }
    const GameObject* car = engine_.FindWithTag("Player");
    const Vector3 at = car ? car->transform().position() : Vector3{};
    while (field->particles().size() < field->limit()) {
      Particle p;
      p.position = at + Vector3{random_.Range(-4.0f, 4.0f), random_.Range(0.2f, 2.5f),
                                random_.Range(-8.0f, 2.0f)};
      p.color = {0.62f, 0.53f, 0.42f, 0.5f};
      p.size = random_.Range(0.4f, 0.7f);
      p.grow = 1;
      p.life = 2;
      p.age = random_.Range(0.0f, 1.5f);
      field->Emit(p);
    }
  }

 private:
  Engine& engine_;
  Random random_{11};
};

// Full and empty frames by turns (see BM_RenderParticles).
void TimeParticleFrames(benchmark::State& state, Engine& engine, SdlBackend& backend,
                        ParticleLoad& load) {
  std::vector<double> ms[2];
  int full_calls = 0, empty_calls = 0, quads = 0;
  for (auto _ : state) {
    load.full = !load.full;
    ms[load.full ? 1 : 0].push_back(TimedFrame(state, engine, backend));
    const RenderStats& stats = backend.renderer().stats();
    (load.full ? full_calls : empty_calls) = stats.draw_calls;
    if (load.full) quads = stats.particle_quads;
  }
  if (ms[0].empty() || ms[1].empty()) return;
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double empty = median(ms[0]), full = median(ms[1]);
  state.counters["empty_median_ms"] = empty;
  state.counters["full_median_ms"] = full;
  state.counters["full_over_empty"] = full / empty;
  state.counters["draw_calls_full"] = full_calls;
  state.counters["draw_calls_empty"] = empty_calls;
  state.counters["particle_quads"] = quads;
}

// A driving scene as the game shows it: the scene's terrain, props and vehicle driven by the
// autopilot, the chase camera and its UI, at 1280x720 with the game's default settings; the
// level's props ("Dressing") switched off when `dressed` is false; at `tier` when given (the
// game's screenshot tier, high, otherwise); with `particles`, full and empty particle frames by
// turns.
void RenderScene(benchmark::State& state, const std::string& scene, bool dressed,
                 std::optional<QualityTier> tier = std::nullopt, bool particles = false) {
  const TwoCorePin pin;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const BenchGameData data;
  if (!data.ok()) {
    state.SkipWithError("cannot make a data folder");
    return;
  }
  Engine engine(data.settings());
  data.Install(engine);
  engine.AddSystem(std::make_unique<QualityTiers>(tier.value_or(QualityTier::kHigh), std::nullopt));
  WindowOptions window;
  window.offscreen = true;
  window.vsync = false;
  std::string error;
  std::unique_ptr<SdlBackend> backend = SdlBackend::Open(engine, window, RenderSettings{}, &error);
  engine.AddSystem(std::make_unique<Autopilot>(engine))->quitWhenDone = false;
  ParticleLoad* load = nullptr;
  if (particles) load = engine.AddSystem(std::make_unique<ParticleLoad>(engine));
  if (!backend) {
    state.SkipWithError(("no offscreen GL: " + error).c_str());
    return;
  }
  if (!engine.scenes().LoadNow(scene)) {
    state.SkipWithError((scene + " does not load from " RL_BENCH_CONTENT_DIR).c_str());
    return;
  }
  if (!dressed) {
    if (GameObject* dressing = engine.Find("Dressing")) dressing->SetActive(false);
  }
  // The level's first frame (behaviours start, meshes and shaders go to the GPU): the stall a
  // player sees when the level opens.
  const auto first = std::chrono::steady_clock::now();
  engine.Frame(1.0f / 60.0f);
  backend->renderer().Finish();
  state.counters["first_frame_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
  for (int i = 1; i < 60; ++i) engine.Frame(1.0f / 60.0f);  // spawned and rolling
  backend->renderer().Finish();
  if (load) {
    TimeParticleFrames(state, engine, *backend, *load);
    state.counters["pinned_cores"] = pin.pinned() ? 2 : 0;
    return;
  }
  TimeFrames(state, engine, *backend, pin);
}

// The vehicle team's DriveTest course.
void BM_RenderDriveTest(benchmark::State& state) {
  RenderScene(state, "DriveTest", true);
}
BENCHMARK(BM_RenderDriveTest)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// A challenge level at each quality tier, and without its props.
void BM_RenderChallengeLevel(benchmark::State& state) {
  char scene[16];
  std::snprintf(scene, sizeof scene, "T1_%02d", static_cast<int>(state.range(0)));
  RenderScene(state, scene, state.range(2) != 0, static_cast<QualityTier>(state.range(1)));
}
BENCHMARK(BM_RenderChallengeLevel)
    ->ArgNames({"level", "tier", "dressing"})
    ->Args({120, 0, 1})
    ->Args({120, 0, 0})
    ->Args({120, 1, 1})
    ->Args({120, 2, 1})
    ->Args({120, 2, 0})
    ->Args({180, 0, 1})
    ->Args({1, 0, 1})
    ->Args({249, 0, 1})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What the dust and the blob shadow cost: on level 1 at the medium tier, and on the snow of
// level 180 at the low tier with its small pool.
void BM_RenderParticles(benchmark::State& state) {
  char scene[16];
  std::snprintf(scene, sizeof scene, "T1_%02d", static_cast<int>(state.range(0)));
  RenderScene(state, scene, true, static_cast<QualityTier>(state.range(1)), true);
}
BENCHMARK(BM_RenderParticles)
    ->ArgNames({"level", "tier"})
    ->Args({1, 1})
    ->Args({180, 0})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rl
