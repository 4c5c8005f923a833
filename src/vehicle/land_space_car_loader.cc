/*
 * Spawns the active vehicle at the spawn point wired in the scene, optionally parks it, and hands
 * it to the follow rig.
 */
#include "vehicle/land_space_car_loader.h"

#include "core/log.h"
#include "levels/scene_loader.h"
#include "vehicle/car_controller.h"
#include "vehicle/level_car_loader.h"

namespace rl {

void LandSpace_CarLoader::Start() {
  LoadAscCar(SceneLoader::active_car);
}

GameObject* LandSpace_CarLoader::LoadAscCar(const std::string& carName) {
  // The spawn point is checked here and not in Start, so direct callers of LoadAscCar are covered
  // too.
  const GameObject* point = CreatePoint.get();
  if (!point) {
    Log::Error("LandSpace_CarLoader: no spawn point set; no vehicle spawned");
    return nullptr;
  }
  GameObject* root = SpawnVehicleCopy(carName, point->transform().position(),
                                      point->transform().rotation(), "LandSpace_CarLoader");
  // Leaves the rig's target untouched when no copy could be built.
  if (!root) return nullptr;
  if (parked) {
    if (CarController* controller = root->GetComponent<CarController>())
      controller->garageMode = true;
  }
  if (AutoCam* rig = camkit.get()) rig->_SetTarget(root);
  return root;
}

}  // namespace rl
