/*
 * Builds the player's vehicle from its template and prepares it for a challenge level. Start finds
 * the rig and the spawn point by name, then LoadAscCar makes the copy, records its bonus and gives
 * it to the rig. SpawnVehicleCopy does the copying, naming and painting, and does not depend on
 * the loader class, so other loaders can share it.
 */
#include "vehicle/level_car_loader.h"

#include "core/log.h"
#include "levels/scene_loader.h"
#include "platform/engine/engine.h"
#include "vehicle/car_color_palet.h"
#include "vehicle/car_damage.h"

namespace rl {
namespace {

constexpr std::string_view kCopySuffix = "(Clone)";

}  // namespace

GameObject* SpawnVehicleCopy(const std::string& carName, const Vector3& position,
                             const Quaternion& rotation, const char* who) {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  GameObject* root = engine->Instantiate("CARS/" + carName, position, rotation);
  if (!root) return nullptr;
  std::string name = root->name();
  // The length test must come first: for a name shorter than the suffix the subtraction would wrap
  // round and substr would throw. "JEEP03(Clone)" has 13 characters, so dropping 7 leaves
  // "JEEP03"; a name without the suffix is kept whole.
  if (name.size() >= kCopySuffix.size() &&
      std::string_view(name).substr(name.size() - kCopySuffix.size()) == kCopySuffix)
    name.resize(name.size() - kCopySuffix.size());
  // Must come before the repaint, which depends on the root already carrying the template's name.
  root->set_name(std::move(name));
  if (CarColorPalet* paint = root->GetComponent<CarColorPalet>()) {
    paint->ExternalRefreshColor();
  } else {
    Log::Error(std::string(who) + ": vehicle template CARS/" + carName +
               " has no CarColorPalet on its root; it keeps its template colour");
  }
  return root;
}

void LevelCarLoader::Start() {
  GameObject* kit = GameObject::Find(kFollowRig);
  camkit = kit ? kit->GetComponent<AutoCam>() : nullptr;
  if (!camkit) {
    Log::Error("LevelCarLoader: no follow rig on an object named \"CamKit\"; no vehicle spawned");
    return;
  }
  CreatePoint = GameObject::Find(kSpawnPoint);
  if (!CreatePoint) {
    Log::Error("LevelCarLoader: no spawn point named \"CP\"; no vehicle spawned");
    return;
  }
  LoadAscCar(SceneLoader::active_car);
}

GameObject* LevelCarLoader::LoadAscCar(const std::string& carName) {
  const GameObject* point = CreatePoint.get();
  // Start has checked the point already, but this method is public and may be called before Start
  // has found it.
  if (!point) return nullptr;
  const Vector3 p = point->transform().position();
  GameObject* root = SpawnVehicleCopy(carName, {p.x, kSpawnHeight, p.z},
                                      point->transform().rotation(), "LevelCarLoader");
  if (!root) return nullptr;
  if (const CarDamage* damage = root->GetComponent<CarDamage>()) {
    // Without a CarDamage the field keeps its previous value, 0 unless something has set it.
    currentCarLevelBonus = damage->LevelBonus;
  } else {
    Log::Error("LevelCarLoader: vehicle template CARS/" + carName +
               " has no CarDamage on its root; no level bonus recorded");
  }
  if (AutoCam* rig = camkit.get()) rig->_SetTarget(root);
  return root;
}

}  // namespace rl
