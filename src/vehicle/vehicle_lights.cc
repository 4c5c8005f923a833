/*
 * Works out the brake and reverse states from the CarController each frame, then writes them to
 * the body's materials by name.
 */
#include "vehicle/vehicle_lights.h"

#include "platform/engine/game_object.h"
#include "vehicle/car_controller.h"

namespace rl {

void VehicleLights::Update() {
  const CarController* car = gameObject()->GetComponent<CarController>();
  MeshRenderer* r = body.get();
  if (!car || !r) return;
  const bool live = car->vehicleIsActive && !car->garageMode;
  // Small speeds and throttle values count as neither: at -2 m/s, yAxis 0.5 brakes and -0.5
  // reverses, while at -0.2 m/s both leave the lamps alone.
  braking_ = live && (CarController::GetBrake() || car->onfinish || car->onpause ||
                      (car->velocity > kReverseSpeed && car->yAxis < -0.1f) ||
                      (car->velocity < -kReverseSpeed && car->yAxis > 0.1f));
  reversing_ = live && car->velocity < -kReverseSpeed && car->yAxis < -0.1f;
  for (Material& m : r->materials) {
    if (m.name == "Taillight")
      m.SetColor("_EmissionColor", braking_ ? brakeGlow : tailGlow);
    else if (m.name == "ReverseLight")
      m.SetColor("_EmissionColor", reversing_ ? reverseGlow : Color{0, 0, 0, 1});
  }
}

}  // namespace rl
