// Cost of the whole game's fixed step: a scene with Jeep_03, driven down the course by the
// autopilot with every behaviour of the scene running (DriveTest, and the last challenge level
// T1_250 with the database object, its HUD and everything a played level has), against the
// plain btRaycastVehicle of plain_vehicle_scene.h stepped in the same run, and heap allocations
// per step once warmed up (operator new, which Bullet's heap draws its chunks from). Each block of
// the scene and the plain block after it give one paired ratio; min/median/max are reported.
//
// Each timed frame is Engine::Frame at dt = the fixed step, so it holds exactly one fixed step
// plus the frame's own work (Update, LateUpdate, cameras, sound, wheel visuals). The fixed step
// alone (every FixedUpdate and the physics step) is clocked inside the frame. Frames are timed
// from 2 s after the spawn until the vehicle crosses the finish line, then the scene is built
// afresh. The plain vehicle steps in blocks interleaved with the scene's, so a busy machine
// weighs on both sides alike.
//
//   drive_bench                      Google Benchmark's runs
//   drive_bench --allocations SCENE [N]  allocations over one whole run of SCENE, to the finish
//       panel; with N, the N most frequent call stacks after its first frame
//   drive_bench --callgrind-steps N [SCENE]  N frames of each side and nothing else, for
//       valgrind --tool=callgrind --toggle-collect='*ProfileDriveFrames*'
//                                 --toggle-collect='*ProfilePlainSteps*' drive_bench ...
//     (instructions per step = each function's inclusive cost / N)

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_counter.h"
#include "app/autopilot.h"
#include "bench_game_data.h"
#include "core/log.h"
#include "plain_vehicle_scene.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"

namespace rl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float kStep = PlainVehicleScene::kStep;
constexpr int kWarmUpFrames = 100;       // 2 s: the spawn has settled and the autopilot is rolling
constexpr int kMaxFrames = 60 * 50;      // frames timed at most in one run: 60 s of game time
constexpr int kMaxRunFrames = 180 * 50;  // a whole run to the finish panel: 180 s at most
constexpr int kPlainWarmUp = 300;        // steps before the plain vehicle cruises steadily
constexpr int kBlock = 250;              // steps per interleaved block

// Passes warnings and errors on to stderr, so a broken scene still says why, while the game's
// info lines (start, finish, way-points) stay out of the benchmark's table.
class QuietLogSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view line) override {
    if (level != LogLevel::kInfo)
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
};

// Time inside the fixed steps, split at the physics step. Two systems share it: StepEntry,
// added once every other system exists, so its BeforeFixedSteps is the last hook before the
// first FixedUpdate and its FixedStep the last hook of the step; StepMid, added before the scene
// (and with it the physics world), so its FixedStep runs after every FixedUpdate and before the
// physics step.
struct StepTimes {
  Clock::duration behaviours{};  // FixedUpdates (and Starts due then)
  Clock::duration physics{};     // the physics world's step, with its collision callbacks
  Clock::time_point mark;
  bool armed = false;  // only once StepEntry exists
  static double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
  }
};

class StepMid final : public EngineSystem {
 public:
  explicit StepMid(StepTimes& times) : times_(times) {}
  void FixedStep(float) override {
    if (!times_.armed) return;
    const Clock::time_point now = Clock::now();
    times_.behaviours += now - times_.mark;
    times_.mark = now;
  }

 private:
  StepTimes& times_;
};

class StepEntry final : public EngineSystem {
 public:
  explicit StepEntry(StepTimes& times) : times_(times) { times_.armed = true; }
  void BeforeFixedSteps() override { times_.mark = Clock::now(); }
  void FixedStep(float) override {
    const Clock::time_point now = Clock::now();
    times_.physics += now - times_.mark;
    times_.mark = now;  // a second step in the frame starts here
  }

 private:
  StepTimes& times_;
};

// One headless run of the game on a scene, as `ridgeline --headless --scene NAME --autopilot`
// sets it up, in a throw-away data folder; warmed up on return.
class DriveRun {
 public:
  explicit DriveRun(const std::string& scene, int warm_up_frames = kWarmUpFrames) {
    if (!data_.ok()) throw std::runtime_error("cannot make a data folder");
    EngineSettings settings = data_.settings();
    settings.fixed_delta = kStep;
    engine_ = std::make_unique<Engine>(settings);
    data_.Install(*engine_);
    pilot_ = engine_->AddSystem(std::make_unique<Autopilot>(*engine_));
    pilot_->quitWhenDone = false;
    engine_->AddSystem(std::make_unique<StepMid>(times_));
    if (!GameApp::OpenFirstScene(*engine_, scene))
      throw std::runtime_error(scene + " does not load from " RL_BENCH_CONTENT_DIR);
    for (int i = 0; i < warm_up_frames; ++i) Frame();
    if (warm_up_frames > 0 && !engine_->Find("Jeep_03"))
      throw std::runtime_error(scene + " spawned no Jeep_03");
    engine_->AddSystem(std::make_unique<StepEntry>(times_));
  }
  DriveRun(const DriveRun&) = delete;
  DriveRun& operator=(const DriveRun&) = delete;

  void Frame() {
    engine_->Frame(kStep);
    ++frames_;
  }
  // Where the vehicle's root is now; the same in every run of the same build.
  Vector3 vehicle_position() const { return engine_->Find("Jeep_03")->transform().position(); }
  // Still on the course: not yet over the finish line (nor given up).
  bool Driving() const { return !pilot_->finished() && !pilot_->done() && frames_ < kMaxFrames; }
  // Not yet at rest after the finish (nor given up): the whole run a player sees, up to the
  // finish panel.
  bool Running() const { return !pilot_->done() && frames_ < kMaxRunFrames; }
  int frames() const { return frames_; }
  bool Shows(const char* object) const { return engine_->Find(object) != nullptr; }
  // Time spent in fixed steps since the warm-up, µs: in all, and in the physics step alone.
  double fixed_micros() const { return StepTimes::Micros(times_.behaviours + times_.physics); }
  double physics_micros() const { return StepTimes::Micros(times_.physics); }

 private:
  // In this order, so the engine goes first and the folder last.
  BenchGameData data_;
  StepTimes times_;  // read by two of the engine's systems
  std::unique_ptr<Engine> engine_;
  Autopilot* pilot_ = nullptr;
  int frames_ = 0;
};

struct Tally {
  double micros = 0;
  long steps = 0;
  long allocations = 0;
  double per_step() const { return steps ? micros / static_cast<double>(steps) : 0; }
  double allocations_per_step() const {
    return steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0;
  }
};

void WarmUp(PlainVehicleScene& plain) {
  for (int i = 0; i < kPlainWarmUp; ++i) plain.Step();
}

void StepPlainBlock(PlainVehicleScene& plain, int steps, Tally& tally) {
  const long allocations = AllocationCount();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < steps; ++i) plain.Step();
  tally.micros += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  tally.allocations += AllocationCount() - allocations;
  tally.steps += steps;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_LevelFrame(benchmark::State& state, const char* scene) {
  auto run = std::make_unique<DriveRun>(scene);
  PlainVehicleScene plain(1);
  WarmUp(plain);
  Tally frame, plain_tally;
  double fixed_micros = 0, physics_micros = 0;
  // Where the open block started.
  double fixed_at = 0, physics_at = 0;
  long allocations_at = 0;
  Clock::time_point start;
  int in_block = 0;
  std::vector<double> ratios;  // scene block / the plain block after it, per step
  double block_micros = 0;
  const auto open_block = [&] {
    in_block = 0;
    fixed_at = run->fixed_micros();
    physics_at = run->physics_micros();
    allocations_at = AllocationCount();
    start = Clock::now();
  };
  const auto close_block = [&] {
    block_micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    frame.micros += block_micros;
    frame.allocations += AllocationCount() - allocations_at;
    frame.steps += in_block;
    fixed_micros += run->fixed_micros() - fixed_at;
    physics_micros += run->physics_micros() - physics_at;
  };
  open_block();
  for (auto _ : state) {
    run->Frame();
    if (++in_block < kBlock && run->Driving()) continue;
    close_block();
    state.PauseTiming();
    const double plain_at = plain_tally.micros;
    StepPlainBlock(plain, in_block, plain_tally);
    if (in_block >= kBlock / 2)  // a short tail block at the finish says little
      ratios.push_back(block_micros / (plain_tally.micros - plain_at));
    if (!run->Driving()) {
      run.reset();
      run = std::make_unique<DriveRun>(scene);
    }
    state.ResumeTiming();
    open_block();
  }
  if (in_block > 0) {
    close_block();
    StepPlainBlock(plain, in_block, plain_tally);
  }
  const double steps = static_cast<double>(frame.steps);
  const double plain_us = plain_tally.per_step();
  state.counters["us_per_step"] = frame.per_step();
  state.counters["fixed_us_per_step"] = fixed_micros / steps;
  state.counters["physics_us_per_step"] = physics_micros / steps;
  state.counters["plain_us_per_step"] = plain_us;
  state.counters["ratio_vs_plain"] = frame.per_step() / plain_us;
  state.counters["fixed_ratio_vs_plain"] = fixed_micros / steps / plain_us;
  state.counters["physics_ratio_vs_plain"] = physics_micros / steps / plain_us;
  state.counters["allocs_per_step"] = frame.allocations_per_step();
  state.counters["plain_allocs_per_step"] = plain_tally.allocations_per_step();
  if (!ratios.empty()) {
    state.counters["pair_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["pair_ratio_median"] = Median(ratios);
    state.counters["pair_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  }
}
BENCHMARK_CAPTURE(BM_LevelFrame, DriveTest, "DriveTest")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LevelFrame, T1_250, "T1_250")->Unit(benchmark::kMicrosecond);

void BM_PlainVehicleStep(benchmark::State& state) {
  PlainVehicleScene plain(1);
  WarmUp(plain);
  const long allocations = AllocationCount();
  for (auto _ : state) plain.Step();
  const Tally t{0, static_cast<long>(state.iterations()), AllocationCount() - allocations};
  state.counters["allocs_per_step"] = t.allocations_per_step();
}
BENCHMARK(BM_PlainVehicleStep)->Unit(benchmark::kMicrosecond);

// Heap allocations over one whole run of a scene, from the first frame after the load until the
// vehicle rests past the finish line with the finish panel up: in the first frame (every Start
// runs there), in every frame after it, and after the warm-up alone. `sites` records the call
// stacks of the allocations after the first frame (allocation_counter.h).
struct Allocations {
  long project = 0;  // operator new and Bullet's allocator
  long process = 0;  // every allocation of the process, any library, any thread
  static Allocations Now() { return {AllocationCount(), ProcessAllocationCount()}; }
  Allocations operator-(const Allocations& o) const {
    return {project - o.project, process - o.process};
  }
  Allocations& operator+=(const Allocations& o) {
    project += o.project;
    process += o.process;
    return *this;
  }
};

struct RunAllocations {
  long frames = 0;                // frames of the whole run, one fixed step each
  Allocations first, rest, warm;  // first frame; every frame after it; after the warm-up
  int panels = 0;                 // runs that ended with the finish panel up
  static double PerStep(long n, long frames) {
    return frames > 0 ? static_cast<double>(n) / static_cast<double>(frames) : 0;
  }
  RunAllocations& operator+=(const RunAllocations& o) {
    frames += o.frames;
    first += o.first;
    rest += o.rest;
    warm += o.warm;
    panels += o.panels;
    return *this;
  }
};

RunAllocations CountRunAllocations(const std::string& scene, bool sites) {
  DriveRun run(scene, 0);
  const Allocations start = Allocations::Now();
  run.Frame();
  const Allocations after_first = Allocations::Now();
  Allocations after_warm = after_first;
  if (sites) StartAllocationSites();
  while (run.Running()) {
    if (run.frames() == kWarmUpFrames) after_warm = Allocations::Now();
    run.Frame();
  }
  const Allocations end = Allocations::Now();
  if (sites) StopAllocationSites();
  RunAllocations r;
  r.frames = run.frames();
  r.first = after_first - start;
  r.rest = end - after_first;
  r.warm = end - after_warm;
  r.panels = run.Shows("SuccessPanel") || run.Shows("FullyCompleted") ? 1 : 0;
  return r;
}

// Each iteration is one whole run of the scene, built afresh. Per step: over the whole run,
// over the frames after the first, over the frames after the warm-up.
void BM_LevelRunAllocations(benchmark::State& state, const char* scene) {
  RunAllocations sum;
  for (auto _ : state) sum += CountRunAllocations(scene, false);
  const auto per = [&](long n, long frames) { return RunAllocations::PerStep(n, frames); };
  const long after_first = sum.frames - static_cast<long>(state.iterations());
  const long after_warm = sum.frames - kWarmUpFrames * static_cast<long>(state.iterations());
  state.counters["steps_per_run"] = per(sum.frames, static_cast<long>(state.iterations()));
  state.counters["finish_panels"] = sum.panels;
  state.counters["first_frame_allocs"] = per(sum.first.project, state.iterations());
  state.counters["allocs_per_step"] = per(sum.first.project + sum.rest.project, sum.frames);
  state.counters["process_allocs_per_step"] = per(sum.first.process + sum.rest.process, sum.frames);
  state.counters["later_allocs_per_step"] = per(sum.rest.project, after_first);
  state.counters["later_process_allocs_per_step"] = per(sum.rest.process, after_first);
  state.counters["warm_allocs_per_step"] = per(sum.warm.project, after_warm);
  state.counters["warm_process_allocs_per_step"] = per(sum.warm.process, after_warm);
}
BENCHMARK_CAPTURE(BM_LevelRunAllocations, DriveTest, "DriveTest")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LevelRunAllocations, T1_250, "T1_250")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A whole headless autopilot run as `ridgeline --headless --scene NAME --autopilot` makes it
// (engine, preference store, the scene opened as the first scene, frames of 1/60 s until the
// vehicle rests past the finish), wall time from the engine's creation to its end, against the
// plain vehicle stepped as many fixed steps right after it. Each run and its plain block give
// one paired ratio; realtime_x is game time over wall time (process start not included: see
// the report for whole-process figures).
void BM_HeadlessRun(benchmark::State& state, const char* scene) {
  constexpr float kFrame = 1.0f / 60.0f;
  PlainVehicleScene plain(1);
  WarmUp(plain);
  std::vector<double> ratios;
  double run_seconds = 0, game_seconds = 0;
  long steps = 0;
  Tally plain_tally;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    long fixed_steps = 0;
    float game = 0;
    {
      BenchGameData data;
      EngineSettings settings = data.settings();
      settings.fixed_delta = kStep;
      settings.model_geometry = false;  // as headless: nothing is drawn
      Engine engine(settings);
      data.Install(engine);
      Autopilot* pilot = engine.AddSystem(std::make_unique<Autopilot>(engine));
      pilot->quitWhenDone = false;
      if (!GameApp::OpenFirstScene(engine, scene)) {
        state.SkipWithError("the scene does not load");
        return;
      }
      for (int frame = 0; !pilot->done() && frame < 120 * 60; ++frame) {  // 120 s at most
        engine.Frame(kFrame);
        game += kFrame;
      }
      fixed_steps = static_cast<long>(std::lround(engine.time().fixed_time / kStep));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    const double plain_at = plain_tally.micros;
    StepPlainBlock(plain, static_cast<int>(fixed_steps), plain_tally);
    ratios.push_back(seconds * 1e6 / (plain_tally.micros - plain_at));
    state.ResumeTiming();
    run_seconds += seconds;
    game_seconds += game;
    steps += fixed_steps;
  }
  state.counters["game_s_per_run"] = game_seconds / static_cast<double>(state.iterations());
  state.counters["steps_per_run"] = static_cast<double>(steps) / state.iterations();
  state.counters["realtime_x"] = game_seconds / run_seconds;
  state.counters["us_per_step"] = run_seconds * 1e6 / static_cast<double>(steps);
  state.counters["plain_us_per_step"] = plain_tally.per_step();
  state.counters["pair_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["pair_ratio_median"] = Median(ratios);
  state.counters["pair_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK_CAPTURE(BM_HeadlessRun, T1_120, "T1_120")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_HeadlessRun, T1_250, "T1_250")->Unit(benchmark::kMillisecond)->Iterations(5);

int ReportAllocations(const std::string& scene, int sites) {
  const RunAllocations r = CountRunAllocations(scene, sites > 0);
  const long later = r.frames - 1, warm = r.frames - kWarmUpFrames;
  std::printf(
      "%s: %ld frames to %s. Allocations (C++ and Bullet / whole process): first frame %ld / %ld; "
      "the %ld frames after it %ld / %ld (%.4f / %.4f a step); after the %d-frame warm-up "
      "%ld / %ld (%.4f / %.4f a step)\n",
      scene.c_str(), r.frames, r.panels ? "the finish panel" : "no finish panel", r.first.project,
      r.first.process, later, r.rest.project, r.rest.process,
      RunAllocations::PerStep(r.rest.project, later),
      RunAllocations::PerStep(r.rest.process, later), kWarmUpFrames, r.warm.project, r.warm.process,
      RunAllocations::PerStep(r.warm.project, warm), RunAllocations::PerStep(r.warm.process, warm));
  if (sites > 0) PrintAllocationSites(stdout, sites);
  return r.panels ? 0 : 1;
}

// Kept out of line so callgrind can collect exactly these loops.
[[gnu::noinline]] int ProfileDriveFrames(DriveRun& run, int frames) {
  int done = 0;
  for (; done < frames && run.Driving(); ++done) run.Frame();
  return done;
}

[[gnu::noinline]] void ProfilePlainSteps(PlainVehicleScene& plain, int steps) {
  for (int i = 0; i < steps; ++i) plain.Step();
}

int Profile(int steps, const std::string& scene) {
  DriveRun run(scene);
  long allocations = AllocationCount();
  const int frames = ProfileDriveFrames(run, steps);
  const long drive_allocations = AllocationCount() - allocations;
  PlainVehicleScene plain(1);
  WarmUp(plain);
  allocations = AllocationCount();
  ProfilePlainSteps(plain, frames);
  const long plain_allocations = AllocationCount() - allocations;
  const Vector3 at = run.vehicle_position();
  std::printf(
      "%d frames of %s (%ld allocations), vehicle at (%.9g, %.9g, %.9g); "
      "%d plain steps (%ld allocations)\n",
      frames, scene.c_str(), drive_allocations, at.x, at.y, at.z, frames, plain_allocations);
  return frames == steps ? 0 : 1;
}

}  // namespace
}  // namespace rl

int main(int argc, char** argv) {
  rl::Log::SetStderrEnabled(false);
  rl::Log::AddSink(std::make_shared<rl::QuietLogSink>());
  try {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--callgrind-steps") == 0)
      return rl::Profile(std::atoi(argv[2]), argc == 4 ? argv[3] : "DriveTest");
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--allocations") == 0)
      return rl::ReportAllocations(argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "drive_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
