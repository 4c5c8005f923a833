#pragma once
// The vehicle's engine noise, driven by the controller's engine-speed figure. RC (the engine-sound
// component) sits on its own object below the vehicle: switching that object on and off is how
// the sound is switched, so it must not be this behaviour's object.
//
//   Awake      RC's object off (silent until the vehicle has started)
//   Start      rpm = idle; unless in garage mode, RC's object on when sound effects are enabled
//              (GameDB::SFX_EN), off otherwise: the setting is taken once per spawn
//   Update     garage mode: RC's object off. Before the finish: rpm = clamp(|carRpm| ×
//              accelerationSpeed, idle, maxRPM) goes to RC. After it: RC's rpm = lerp(its rpm, 0,
//              frame time), winding down towards silence (about halving every 0.7 s).
// FinishDedect._OnFinishLine is heard while enabled.

#include "core/handle.h"
#include "platform/audio/engine_sound.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "vehicle/car_controller.h"

namespace rl {

class CarSoundSystem : public Behaviour {
 public:
  RL_COMPONENT(CarSoundSystem)

  Handle<CarController> CControl;  // source of carRpm and garageMode
  Handle<EngineSound> RC;          // the layered engine loops
  float accelerationSpeed = 1000;  // sound rpm per unit of carRpm
  float maxRPM = 7000;             // rpm, upper clamp
  float idle = 900;                // rpm, lower clamp
  float rpm = 0;                   // sound rpm of the last frame
  bool en = true;                  // false after the finish line

  void FinishDedect__OnFinishLine() { en = false; }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Reflect(TypeBuilder<CarSoundSystem>& t) {
    t.Field("CControl", &CarSoundSystem::CControl)
        .Field("RC", &CarSoundSystem::RC)
        .Field("accelerationSpeed", &CarSoundSystem::accelerationSpeed, "rpm per carRpm")
        .Field("maxRPM", &CarSoundSystem::maxRPM, "rpm")
        .Field("idle", &CarSoundSystem::idle, "rpm")
        .Field("en", &CarSoundSystem::en);
  }

 private:
  void SwitchSound(bool on) const;
};

}  // namespace rl
