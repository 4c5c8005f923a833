/*
 * Logs the lifecycle callbacks and runs a self-renewing timer: Start schedules the first Tick, and
 * each Tick schedules the next until the count reaches its limit and it asks to quit.
 */
#include "app/demo_lifecycle.h"

#include "core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"

namespace rl {

void DemoLifecycle::Reflect(TypeBuilder<DemoLifecycle>& t) {
  t.Field("tickDelay", &DemoLifecycle::tickDelay, "s")
      .Field("ticks", &DemoLifecycle::ticks)
      .Field("spinner", &DemoLifecycle::spinner)
      .Method("Tick", &DemoLifecycle::Tick);
}

void DemoLifecycle::Awake() {
  Log::Info(name() + ": Awake");
}
void DemoLifecycle::OnEnable() {
  Log::Info(name() + ": OnEnable");
}

void DemoLifecycle::Start() {
  Log::Info(name() + ": Start, first Tick in " + std::to_string(tickDelay) + " s");
  Invoke("Tick", tickDelay);
}

void DemoLifecycle::Update() {
  // Scaling by frame time keeps the turn rate independent of frame rate: a 0.02 s frame turns 1.8.
  if (GameObject* s = spinner.get()) s->transform().Rotate({0, 90 * Time::deltaTime(), 0});
}

void DemoLifecycle::Tick() {
  ++count_;
  Log::Info(name() + ": Tick " + std::to_string(count_) + " at " + std::to_string(Time::time()) +
            " s");
  // With ticks = 3, the third call quits and returns before rescheduling; a negative value runs on
  // like 0.
  if (ticks > 0 && count_ >= ticks) {
    Log::Info(name() + ": done, quitting");
    Application::Quit();
    return;
  }
  Invoke("Tick", tickDelay);
}

void DemoLifecycle::OnDisable() {
  Log::Info(name() + ": OnDisable");
}
void DemoLifecycle::OnDestroy() {
  Log::Info(name() + ": OnDestroy");
}
void DemoLifecycle::OnApplicationQuit() {
  Log::Info(name() + ": OnApplicationQuit");
}

}  // namespace rl
