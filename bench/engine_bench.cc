// The engine layer's own costs: one frame of a busy scene, event dispatch and delayed calls.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/game_event.h"
#include "platform/engine/engine.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace rl {
namespace {

// About as much transform work per call as a light behaviour does: spin in Update, drift in
// FixedUpdate.
class BenchMover : public Behaviour {
 public:
  RL_COMPONENT(BenchMover)
  static void Reflect(TypeBuilder<BenchMover>&) {}
  void FixedUpdate() override { transform().Translate(Vector3::Forward() * Time::deltaTime()); }
  void Update() override { transform().Rotate({0, 90 * Time::deltaTime(), 0}); }
};

// A target of delayed calls with no per-frame work of its own.
class BenchTicker : public Behaviour {
 public:
  RL_COMPONENT(BenchTicker)
  static void Reflect(TypeBuilder<BenchTicker>& t) { t.Method("Tick", &BenchTicker::Tick); }
  void Tick() { ++ticks; }
  int ticks = 0;
};

// 1000 objects, one fixed step per frame (frame time == fixed step).
void BM_Frame1000Behaviours(benchmark::State& state) {
  Engine engine;
  constexpr int kObjects = 1000;
  for (int i = 0; i < kObjects; ++i) engine.CreateGameObject("mover")->AddComponent<BenchMover>();
  engine.Frame(0.02f);  // past every Start
  for (auto _ : state) engine.Frame(0.02f);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Frame1000Behaviours);

struct Subscriber : Tracked {
  void OnDamage(float damage) { total += damage; }
  float total = 0;
};

// Publishes as CarDamage does: only the owner of the event raises it.
struct DamagePublisher {
  void Hit(float damage) { event.Raise(damage); }
  GameEvent<DamagePublisher, float> event{"CarDamage._OnDamage"};
};

void BM_GameEventRaise(benchmark::State& state) {
  DamagePublisher publisher;
  auto& event = publisher.event;
  std::vector<std::unique_ptr<Subscriber>> subscribers;
  for (int64_t i = 0; i < state.range(0); ++i) {
    subscribers.push_back(std::make_unique<Subscriber>());
    event.Add(subscribers.back().get(), &Subscriber::OnDamage);
  }
  for (auto _ : state) {
    publisher.Hit(1.5f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GameEventRaise)->Arg(10)->Arg(100);

// Schedules 1000 calls with spread-out delays and runs frames until every one has run.
void BM_Invoke1000(benchmark::State& state) {
  Engine engine;
  constexpr int kCalls = 1000;
  std::vector<BenchTicker*> targets;
  const int64_t spread = state.range(0);  // how many components share the calls
  for (int64_t i = 0; i < spread; ++i)
    targets.push_back(engine.CreateGameObject("t")->AddComponent<BenchTicker>());
  engine.Frame(0.02f);
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i)
      targets[static_cast<size_t>(i) % targets.size()]->Invoke("Tick", 0.01f * (i % 5));
    while (engine.scheduler().pending() > 0) engine.Frame(0.02f);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_Invoke1000)->Arg(1)->Arg(1000)->ArgName("components");

}  // namespace
}  // namespace rl
