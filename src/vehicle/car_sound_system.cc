/*
 * Maps the controller's carRpm to the pitch figure of the engine sound each frame and switches the
 * sound's object on or off. The finish event clears en, which moves Update() from following the
 * controller to winding down.
 */
#include "vehicle/car_sound_system.h"

#include <cmath>

#include "core/mathf.h"
#include "garage/game_db.h"
#include "levels/finish_dedect.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"

namespace rl {

void CarSoundSystem::SwitchSound(bool on) const {
  // Acts only on a change, so Update() can call this every frame in garage mode.
  if (EngineSound* sound = RC.get(); sound && sound->gameObject()->activeSelf() != on)
    sound->gameObject()->SetActive(on);
}

void CarSoundSystem::Awake() {
  SwitchSound(false);
}

void CarSoundSystem::Start() {
  rpm = idle;
  const CarController* controller = CControl.get();
  if (!controller || !controller->garageMode) SwitchSound(GameDB::SFX_EN);
}

void CarSoundSystem::OnEnable() {
  FinishDedect::_OnFinishLine.Add(this, &CarSoundSystem::FinishDedect__OnFinishLine);
}

void CarSoundSystem::OnDisable() {
  FinishDedect::_OnFinishLine.Remove(this, &CarSoundSystem::FinishDedect__OnFinishLine);
}

void CarSoundSystem::Update() {
  const CarController* controller = CControl.get();
  if (controller && controller->garageMode) {
    SwitchSound(false);
    return;
  }
  EngineSound* sound = RC.get();
  if (en) {
    const float carRpm = controller ? controller->carRpm : 0.0f;
    // With the defaults, a carRpm of 3 gives 3000, 0 is raised to 900 and 10 is cut to 7000.
    rpm = mathf::Clamp(std::fabs(carRpm) * accelerationSpeed, idle, maxRPM);
    if (sound) sound->currentRpm = rpm;
  } else if (sound) {
    sound->currentRpm = mathf::Lerp(sound->currentRpm, 0, Time::deltaTime());
  }
}

}  // namespace rl
