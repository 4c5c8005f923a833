/*
 * Settles the hitch's visibility once, in Start; without a CarController on the object,
 * MissionMode alone decides.
 */
#include "util/pin.h"

#include "garage/game_db.h"
#include "vehicle/car_controller.h"

namespace rl {

void PIN::Start() {
  const CarController* car = gameObject()->GetComponent<CarController>();
  const bool show = !(car && car->garageMode) && GameDB::MissionMode;
  for (const Handle<GameObject>& part : PINGroup)
    if (GameObject* o = part.get()) o->SetActive(show);
}

}  // namespace rl
