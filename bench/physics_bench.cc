// Cost of one physics step: our vehicles (PhysicsWorld with WheelCollider) against plain Bullet
// btRaycastVehicle of the same mass and geometry, one and twenty of them on a 256 x 256 height
// field, and heap allocations per step once warmed up (operator new and Bullet's allocator are
// both counted here).
//
//   physics_bench                   side-by-side table, then Google Benchmark's own runs
//   physics_bench --table-only      just the table
//   physics_bench --no-table        just Google Benchmark (for profiling one case)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "allocation_counter.h"
#include "plain_vehicle_scene.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"
#include "platform/physics/wheel_collider.h"
#include "support/test_vehicle.h"

namespace rl {
namespace {

// Builds the same driving scene on two physics setups and steps each with identical inputs.
// OursScene and PlainVehicleScene both offer a constructor taking a vehicle count and a Step(),
// which is all the Measure and BM_Step templates need. Either template builds a fresh scene, runs
// kWarmUp steps, then reads AllocationCount() before and after the steps it counts. main prints
// the table from Measure first, then hands over to the registered BM_Step cases.
constexpr float kStep = PlainVehicleScene::kStep;
constexpr int kGrid = PlainVehicleScene::kGrid;

// Our side: an engine, a TerrainCollider and TestVehicles, stepped by the PhysicsWorld alone.
class OursScene {
 public:
  explicit OursScene(int vehicles) {
    GameObject* t = engine_.CreateGameObject("Terrain");
    // Centres the grid on the origin: with kGrid 256 the corner sits at -128, so sample 0 lies at
    // world -128 and sample 255 at 127.
    t->transform().set_position({-kGrid / 2.0f, 0, -kGrid / 2.0f});
    auto* terrain = t->AddComponent<TerrainCollider>();
    terrain->set_resolutionX(kGrid);
    terrain->set_resolutionZ(kGrid);
    std::vector<float> heights;
    // Rows run along x, so sample (x, z) lands at index z * kGrid + x: (3, 2) becomes 515.
    for (int z = 0; z < kGrid; ++z)
      for (int x = 0; x < kGrid; ++x) heights.push_back(PlainVehicleScene::TerrainHeight(x, z));
    terrain->set_heights(std::move(heights));
    for (int i = 0; i < vehicles; ++i) {
      const Vector3 p = PlainVehicleScene::StartOf(i);
      // SampleHeight is given terrain-relative coordinates, so the corner offset is added back:
      // world x 0 is sampled at 128. The heights must be set by now.
      const float ground = terrain->SampleHeight(p.x + kGrid / 2.0f, p.z + kGrid / 2.0f);
      vehicles_.push_back(TestVehicle::Create(engine_, {p.x, ground + 1.2f, p.z}));
      vehicles_.back().Drive(PlainVehicleScene::kMotor, 0, PlainVehicleScene::kSteer);
    }
    world_ = &PhysicsWorld::Of(engine_);
  }
  void Step() { world_->FixedStep(kStep); }
  Vector3 Position(int i) const {
    return vehicles_[static_cast<size_t>(i)].root->transform().position();
  }

 private:
  // Declared first, so destroyed last, after the members that point into it.
  Engine engine_;
  PhysicsWorld* world_ = nullptr;
  std::vector<TestVehicle> vehicles_;
};

// At kStep this is 6 s of simulated time, run before anything is counted or timed.
constexpr int kWarmUp = 300;

struct Measured {
  double micros_per_step;
  double allocations_per_step;
};

template <class Scene>
Measured Measure(int vehicles, int steps) {
  Scene scene(vehicles);
  for (int i = 0; i < kWarmUp; ++i) scene.Step();
  // Allocations are counted over 200 steps of their own, ahead of the timed stretch, so the figure
  // does not depend on `steps`.
  const long before = AllocationCount();
  for (int i = 0; i < 200; ++i) scene.Step();
  const long allocations = AllocationCount() - before;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) scene.Step();
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  // The 200.0 keeps fractions: 50 allocations give 0.25 per step, where integer division would
  // give 0.
  return {elapsed.count() / steps, allocations / 200.0};
}

void PrintTable() {
  std::printf("one fixed step of %.2f s on a %dx%d height field (best of 3 runs)\n", kStep, kGrid,
              kGrid);
  std::printf("%9s %14s %14s %7s %12s %12s\n", "vehicles", "ours us/step", "plain us/step", "ratio",
              "ours allocs", "plain allocs");
  for (int vehicles : {1, 20}) {
    const int steps = vehicles == 1 ? 4000 : 1000;
    // The huge starting time lets the first run replace it. Fastest run wins whole, so the
    // allocation figure printed comes from that same run.
    Measured ours{1e30, 0}, plain{1e30, 0};
    for (int run = 0; run < 3; ++run) {
      const Measured o = Measure<OursScene>(vehicles, steps);
      const Measured p = Measure<PlainVehicleScene>(vehicles, steps);
      if (o.micros_per_step < ours.micros_per_step) ours = o;
      if (p.micros_per_step < plain.micros_per_step) plain = p;
    }
    std::printf("%9d %14.2f %14.2f %6.2fx %12.2f %12.2f\n", vehicles, ours.micros_per_step,
                plain.micros_per_step, ours.micros_per_step / plain.micros_per_step,
                ours.allocations_per_step, plain.allocations_per_step);
  }
  std::fflush(stdout);
}

template <class Scene>
void BM_Step(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (int i = 0; i < kWarmUp; ++i) scene.Step();
  const long before = AllocationCount();
  // Scene construction and warm-up stay outside this loop, and so outside the reported time.
  for (auto _ : state) scene.Step();
  state.counters["allocs/step"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["vehicles"] = static_cast<double>(state.range(0));
}

BENCHMARK_TEMPLATE(BM_Step, OursScene)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Step, PlainVehicleScene)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rl

int main(int argc, char** argv) {
  bool table = true, only_table = false;
  // Compacts argv in place, starting after the program name: with `--no-table
  // --benchmark_filter=x`, the filter moves to argv[1] and argc becomes 2.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table-only") == 0) {
      only_table = true;
    } else if (std::strcmp(argv[i], "--no-table") == 0) {
      table = false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (table) rl::PrintTable();
  if (only_table) return 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
