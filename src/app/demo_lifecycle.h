#pragma once
// A small behaviour for the demo scene: it logs each moment of its life and keeps a delayed
// self-invocation going, so a plain run shows the frame loop at work.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class DemoLifecycle : public Behaviour {
 public:
  RL_COMPONENT(DemoLifecycle)
  static void Reflect(TypeBuilder<DemoLifecycle>& t);

  float tickDelay = 1.0f;      // seconds between "Tick" invocations
  int ticks = 3;               // how many ticks before the demo asks to quit; 0 runs on
  Handle<GameObject> spinner;  // turned a little every frame

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  void Tick();

 private:
  int count_ = 0;
};

}  // namespace rl
