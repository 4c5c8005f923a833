// Cost of one physics step: our vehicles (PhysicsWorld with WheelCollider) against plain Bullet
// btRaycastVehicle of the same mass and geometry, one and twenty of them on a 256 x 256 height
// field, and heap allocations per step once warmed up (operator new and Bullet's allocator are
// both counted here).
//
//   physics_bench                   side-by-side table, then Google Benchmark's own runs
//   physics_bench --table-only      just the table
//   physics_bench --no-table        just Google Benchmark (for profiling one case)

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"
#include "platform/physics/test_vehicle.h"
#include "platform/physics/wheel_collider.h"

namespace {

std::atomic<long> g_allocations{0};

void* Counted(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* BulletAlloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void BulletFree(void* p) {
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return Counted(size);
}
void* operator new[](std::size_t size) {
  return Counted(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace rl {
namespace {

constexpr float kStep = 0.02f;
constexpr int kGrid = 256;
constexpr float kMotor = 150;  // N·m per wheel: a steady cruise
constexpr float kSteer = 12;   // degrees: circles of about 13 m radius

float TerrainHeight(int x, int z) {
  return 1.2f * std::sin(x * 0.05f) * std::cos(z * 0.043f) + 0.4f * std::sin(x * 0.21f + z * 0.17f);
}

Vector3 StartOf(int i) {
  return {-90.0f + 45.0f * (i % 5), 0, -70.0f + 45.0f * static_cast<float>(i / 5)};
}

// Our side: an engine, a TerrainCollider and TestVehicles, stepped by the PhysicsWorld alone.
class OursScene {
 public:
  explicit OursScene(int vehicles) {
    GameObject* t = engine_.CreateGameObject("Terrain");
    t->transform().set_position({-kGrid / 2.0f, 0, -kGrid / 2.0f});
    auto* terrain = t->AddComponent<TerrainCollider>();
    terrain->resolutionX = terrain->resolutionZ = kGrid;
    for (int z = 0; z < kGrid; ++z)
      for (int x = 0; x < kGrid; ++x) terrain->heights.push_back(TerrainHeight(x, z));
    for (int i = 0; i < vehicles; ++i) {
      const Vector3 p = StartOf(i);
      const float ground = terrain->SampleHeight(p.x + kGrid / 2.0f, p.z + kGrid / 2.0f);
      vehicles_.push_back(TestVehicle::Create(engine_, {p.x, ground + 1.2f, p.z}));
      vehicles_.back().Drive(kMotor, 0, kSteer);
    }
    world_ = &PhysicsWorld::Of(engine_);
  }
  void Step() { world_->FixedStep(kStep); }
  Vector3 Position(int i) const {
    return vehicles_[static_cast<size_t>(i)].root->transform().position();
  }

 private:
  Engine engine_;
  PhysicsWorld* world_ = nullptr;
  std::vector<TestVehicle> vehicles_;
};

// Plain Bullet: the same world set-up, height field and vehicles as btRaycastVehicle.
class PlainScene {
 public:
  explicit PlainScene(int vehicles) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    for (int z = 0; z < kGrid; ++z)
      for (int x = 0; x < kGrid; ++x) heights_.push_back(TerrainHeight(x, z));
    float lo = heights_[0], hi = heights_[0];
    for (float h : heights_) lo = std::min(lo, h), hi = std::max(hi, h);
    terrain_shape_ = std::make_unique<btHeightfieldTerrainShape>(kGrid, kGrid, heights_.data(), lo,
                                                                 hi, 1, false);
    terrain_ = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(0, nullptr, terrain_shape_.get()));
    // Centred on its bounding box: lift it by the middle of its height range.
    terrain_->setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(-0.5f, 0.5f * (lo + hi), -0.5f)));
    world_.addRigidBody(terrain_.get());
    raycaster_ = std::make_unique<btDefaultVehicleRaycaster>(&world_);

    // The body box of the TestVehicle, its centre 0.25 m above the centre of mass.
    const btVector3 half =
        btVector3(TestVehicle::kBodySize.x, TestVehicle::kBodySize.y, TestVehicle::kBodySize.z) *
        0.5f;
    box_ = std::make_unique<btBoxShape>(half);
    chassis_shape_ = std::make_unique<btCompoundShape>();
    chassis_shape_->addChildShape(
        btTransform(btQuaternion::getIdentity(),
                    btVector3(0, TestVehicle::kBodyCenter.y - TestVehicle::kCenterOfMass.y, 0)),
        box_.get());
    btVector3 inertia;
    box_->calculateLocalInertia(TestVehicle::kMass, inertia);
    for (int i = 0; i < vehicles; ++i) AddVehicle(StartOf(i), inertia);
  }
  ~PlainScene() {
    for (auto& v : vehicles_) world_.removeAction(v.vehicle.get());
    for (auto& v : vehicles_) world_.removeRigidBody(v.body.get());
    world_.removeRigidBody(terrain_.get());
  }
  void Step() { world_.stepSimulation(kStep, 0, kStep); }
  btVector3 Position(int i) const {
    return vehicles_[static_cast<size_t>(i)].body->getCenterOfMassPosition();
  }

 private:
  struct Vehicle {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btRaycastVehicle> vehicle;
  };

  void AddVehicle(const Vector3& p, const btVector3& inertia) {
    const float ground =
        TerrainHeight(static_cast<int>(p.x + kGrid / 2.0f), static_cast<int>(p.z + kGrid / 2.0f));
    Vehicle v;
    btRigidBody::btRigidBodyConstructionInfo info(TestVehicle::kMass, nullptr, chassis_shape_.get(),
                                                  inertia);
    v.body = std::make_unique<btRigidBody>(info);
    v.body->setWorldTransform(
        btTransform(btQuaternion::getIdentity(),
                    btVector3(p.x, ground + 1.2f + TestVehicle::kCenterOfMass.y, p.z)));
    v.body->setActivationState(DISABLE_DEACTIVATION);
    v.body->setDamping(1 - std::pow(1 / (1 + TestVehicle::kDrag * kStep), 1 / kStep), 0.05f);
    world_.addRigidBody(v.body.get());
    btRaycastVehicle::btVehicleTuning tuning;
    // btRaycastVehicle's suspension constants are per kilogram of chassis.
    tuning.m_suspensionStiffness =
        TestVehicle::kSpringMaxForce / TestVehicle::kSpringLength / TestVehicle::kMass;
    tuning.m_suspensionDamping = TestVehicle::kDamper / TestVehicle::kMass;
    tuning.m_suspensionCompression = TestVehicle::kDamper / TestVehicle::kMass;
    tuning.m_maxSuspensionTravelCm = TestVehicle::kSpringLength * 100;
    tuning.m_frictionSlip = 1.0f;
    tuning.m_maxSuspensionForce = 3 * TestVehicle::kSpringMaxForce;  // the 6 kN default clips
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, v.body.get(), raycaster_.get());
    v.vehicle->setCoordinateSystem(0, 1, 2);
    for (int w = 0; w < 4; ++w) {
      const float x = (w % 2 == 0) ? -TestVehicle::kHalfTrack : TestVehicle::kHalfTrack;
      const float z = w < 2 ? TestVehicle::kHalfWheelbase : -TestVehicle::kHalfWheelbase;
      v.vehicle->addWheel(btVector3(x, -TestVehicle::kCenterOfMass.y, z), btVector3(0, -1, 0),
                          btVector3(-1, 0, 0), TestVehicle::kSpringLength,
                          TestVehicle::kWheelRadius, tuning, w < 2);
      v.vehicle->getWheelInfo(w).m_rollInfluence = 0.1f;
      v.vehicle->applyEngineForce(kMotor / TestVehicle::kWheelRadius, w);
      if (w < 2) v.vehicle->setSteeringValue(-kSteer * SIMD_RADS_PER_DEG, w);
    }
    world_.addAction(v.vehicle.get());
    vehicles_.push_back(std::move(v));
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<float> heights_;
  std::unique_ptr<btHeightfieldTerrainShape> terrain_shape_;
  std::unique_ptr<btRigidBody> terrain_;
  std::unique_ptr<btVehicleRaycaster> raycaster_;
  std::unique_ptr<btBoxShape> box_;
  std::unique_ptr<btCompoundShape> chassis_shape_;
  std::vector<Vehicle> vehicles_;
};

constexpr int kWarmUp = 300;

struct Measured {
  double micros_per_step;
  double allocations_per_step;
};

template <class Scene>
Measured Measure(int vehicles, int steps) {
  Scene scene(vehicles);
  for (int i = 0; i < kWarmUp; ++i) scene.Step();
  const long before = g_allocations.load();
  for (int i = 0; i < 200; ++i) scene.Step();
  const long allocations = g_allocations.load() - before;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) scene.Step();
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  return {elapsed.count() / steps, allocations / 200.0};
}

void PrintTable() {
  std::printf("one fixed step of %.2f s on a %dx%d height field (best of 3 runs)\n", kStep, kGrid,
              kGrid);
  std::printf("%9s %14s %14s %7s %12s %12s\n", "vehicles", "ours us/step", "plain us/step", "ratio",
              "ours allocs", "plain allocs");
  for (int vehicles : {1, 20}) {
    const int steps = vehicles == 1 ? 4000 : 1000;
    Measured ours{1e30, 0}, plain{1e30, 0};
    for (int run = 0; run < 3; ++run) {
      const Measured o = Measure<OursScene>(vehicles, steps);
      const Measured p = Measure<PlainScene>(vehicles, steps);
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
  const long before = g_allocations.load();
  for (auto _ : state) scene.Step();
  state.counters["allocs/step"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["vehicles"] = static_cast<double>(state.range(0));
}

BENCHMARK_TEMPLATE(BM_Step, OursScene)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Step, PlainScene)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rl

int main(int argc, char** argv) {
  btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
  bool table = true, only_table = false;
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
