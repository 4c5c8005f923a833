#pragma once
// Builds the chosen vehicle when a challenge level starts: the template "CARS/" +
// SceneLoader::active_car, copied at the spawn point "CP" and handed to the follow rig on
// "CamKit". Sits on the level's flow object, where GUILevelManager reads currentCarLevelBonus at
// the finish.
//
// Start (once): camkit = the AutoCam on "CamKit", CreatePoint = "CP" (either missing: an error
// line, no vehicle), then LoadAscCar(SceneLoader::active_car).
//
// LoadAscCar(carName):
//   1. copy the template at (CP.x, 1.5, CP.z) with CP's full rotation (tilt and roll too): the
//      height is always 1.5, whatever the height of CP. No such template: the engine logs the
//      failed load and nothing else happens (no colour, no bonus, the rig keeps waiting).
//   2. the copy's root takes the template's own name (no copy suffix), so the colour the garage
//      stored for that vehicle name applies;
//   3. CarColorPalet.ExternalRefreshColor() on the root: painted before the first frame;
//   4. currentCarLevelBonus = the root's CarDamage.LevelBonus;
//   5. camkit._SetTarget(root).
// A root without CarColorPalet or CarDamage is logged as bad content and only the step that
// needs the missing component is skipped, so the vehicle is still followed by the camera.
// The copy belongs to the scene and goes with it.

#include <string>

#include "cameras/auto_cam.h"
#include "core/handle.h"
#include "core/quaternion.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class LevelCarLoader : public Behaviour {
 public:
  RL_COMPONENT(LevelCarLoader)

  static constexpr const char* kSpawnPoint = "CP";
  static constexpr const char* kFollowRig = "CamKit";
  static constexpr float kSpawnHeight = 1.5f;  // world units, whatever the spawn point's height

  Handle<GameObject> CreatePoint;  // "CP", found at Start
  Handle<AutoCam> camkit;          // the rig on "CamKit", found at Start
  int currentCarLevelBonus = 0;    // coins, the spawned vehicle's LevelBonus

  // The spawned vehicle's root, or nullptr.
  GameObject* LoadAscCar(const std::string& carName);

  void Start() override;

  static void Reflect(TypeBuilder<LevelCarLoader>& t) {
    t.Field("currentCarLevelBonus", &LevelCarLoader::currentCarLevelBonus, "coins");
  }
};

// Copies the vehicle template "CARS/" + carName at the pose, names its root after the template
// (no copy suffix) and refreshes its paint. nullptr (the engine has logged why) when the template
// cannot be built. `who` names the caller in the bad-content line of a root without
// CarColorPalet.
GameObject* SpawnVehicleCopy(const std::string& carName, const Vector3& position,
                             const Quaternion& rotation, const char* who);

}  // namespace rl
