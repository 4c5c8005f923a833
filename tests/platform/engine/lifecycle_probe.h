#pragma once
// A behaviour that writes every lifecycle call it receives into the engine's Journal, so a test
// can read back the exact order the frame loop produced. Hooks let a test act from inside a
// callback (destroy, disable, create) without a bespoke class per case.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace rl {

// Lines "object.Event" in call order; installed on the engine under test.
class Journal : public EngineSystem {
 public:
  std::vector<std::string> lines;
  bool log_renders = false;  // also journal "frame.Render" at the end of every frame
  void Render() override {
    if (log_renders) lines.push_back("frame.Render");
  }
  static Journal& On(Engine& engine) {
    if (Journal* j = engine.GetSystem<Journal>()) return *j;
    return *engine.AddSystem(std::make_unique<Journal>());
  }
  // The lines that end in one of these events, for tests that care about a few of them.
  std::vector<std::string> Only(const std::vector<std::string>& events) const {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
      const std::string event = line.substr(line.rfind('.') + 1);
      for (const std::string& e : events)
        if (e == event) out.push_back(line);
    }
    return out;
  }
};

class LifecycleProbe : public Behaviour {
 public:
  RL_COMPONENT(LifecycleProbe)
  static void Reflect(TypeBuilder<LifecycleProbe>& t) {
    t.Field("count", &LifecycleProbe::count)
        .Field("speed", &LifecycleProbe::speed, "m/s")
        .Field("target", &LifecycleProbe::target)
        .Field("buddy", &LifecycleProbe::buddy)
        .Method("Ping", &LifecycleProbe::Ping)
        .Method("Pong", &LifecycleProbe::Pong);
  }

  int count = 0;
  float speed = 0;
  Handle<GameObject> target;
  Handle<LifecycleProbe> buddy;

  // Run after the call is journalled, every time that call happens.
  std::map<std::string, std::function<void()>> hooks;
  // Game time of each Ping and Pong, as the invoked method saw it.
  std::vector<double> ping_times, pong_times;
  // Time::deltaTime() seen by each FixedUpdate.
  std::vector<float> fixed_deltas;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override {
    fixed_deltas.push_back(Time::deltaTime());
    Note("FixedUpdate");
  }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Note("Quit"); }
  void Ping() {
    ping_times.push_back(Time::timeAsDouble());
    Note("Ping");
  }
  void Pong() {
    pong_times.push_back(Time::timeAsDouble());
    Note("Pong");
  }

 private:
  void Note(const std::string& event) {
    if (Engine* e = gameObject()->engine()) Journal::On(*e).lines.push_back(name() + "." + event);
    auto it = hooks.find(event);
    if (it != hooks.end()) {
      // Copied: the hook may replace itself or destroy this component's object.
      const std::function<void()> hook = it->second;
      hook();
    }
  }
};

}  // namespace rl
