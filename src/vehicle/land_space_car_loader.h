#pragma once
// Builds the chosen vehicle in the free-drive and other non-challenge driving scenes, whose spawn
// point and follow rig are wired in the scene. Start (once): LoadAscCar(SceneLoader::active_car),
// which does what LevelCarLoader's does except that the copy keeps the spawn point's full
// position (its height too) and no level bonus is recorded. Without a spawn point nothing is
// built; without a rig the vehicle is built but not followed. With `parked` the copy is a display
// model (CarController::garageMode: held on the brake, reads no input), as on the tuning stand,
// where the arrow keys belong to the menu.

#include <string>

#include "cameras/auto_cam.h"
#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class LandSpace_CarLoader : public Behaviour {
 public:
  RL_COMPONENT(LandSpace_CarLoader)

  Handle<GameObject> CreatePoint;  // the spawn point; set in the scene
  Handle<AutoCam> camkit;          // the scene's follow rig; set in the scene
  bool parked = false;             // the copy stands in garage mode

  // The spawned vehicle's root, or nullptr.
  GameObject* LoadAscCar(const std::string& carName);

  void Start() override;

  static void Reflect(TypeBuilder<LandSpace_CarLoader>& t) {
    t.Field("CreatePoint", &LandSpace_CarLoader::CreatePoint)
        .Field("camkit", &LandSpace_CarLoader::camkit)
        .Field("parked", &LandSpace_CarLoader::parked);
  }
};

}  // namespace rl
