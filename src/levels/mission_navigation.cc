/*
 * Mission events write a small state, enMission and target, and LateUpdate derives the arrow from
 * it: whether it shows, where it floats and which way it turns. Both ways a mission can end go
 * through StopGuiding, so they leave the same state. NearestWaitingTrailer is asked only while no
 * mission runs.
 */
#include "levels/mission_navigation.h"

#include "levels/dorse.h"
#include "levels/joint_pin.h"
#include "levels/load_item.h"
#include "platform/engine/engine.h"
#include "vehicle/car_controller.h"

namespace rl {
namespace {

// Touches the object only when its state differs, so LateUpdate can call this each frame; an empty
// handle is ignored.
void Show(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.get(); o && o->activeSelf() != shown) o->SetActive(shown);
}

}  // namespace

void MissionNavigation::Awake() {
  Show(pointer, false);
}

void MissionNavigation::Start() {
  Dorse::_Mission_OnFinish.Add(this, &MissionNavigation::Dorse__Mission_OnFinish);
  Dorse::_Mission_OnStart.Add(this, &MissionNavigation::Dorse__Mission_OnStart);
  LoadItem::_OnErrorMission.Add(this, &MissionNavigation::LoadItem__OnErrorMission);
}

void MissionNavigation::OnDestroy() {
  Dorse::_Mission_OnFinish.Remove(this, &MissionNavigation::Dorse__Mission_OnFinish);
  Dorse::_Mission_OnStart.Remove(this, &MissionNavigation::Dorse__Mission_OnStart);
  LoadItem::_OnErrorMission.Remove(this, &MissionNavigation::LoadItem__OnErrorMission);
}

void MissionNavigation::Dorse__Mission_OnStart(int /*missionId*/, GameObject* finishTarget) {
  target = Handle<GameObject>(finishTarget);
  enMission = true;
  Show(pointer, true);
}

void MissionNavigation::Dorse__Mission_OnFinish(MissionKit* /*missionKit*/) {
  StopGuiding();
}

void MissionNavigation::LoadItem__OnErrorMission(MissionKit* /*missionKit*/) {
  StopGuiding();
}

void MissionNavigation::StopGuiding() {
  enMission = false;
  target.reset();
  Show(pointer, false);
}

GameObject* MissionNavigation::NearestWaitingTrailer(const Vector3& from) const {
  GameObject* best = nullptr;
  float best_distance = 0;
  for (GameObject* zone : GameObject::FindGameObjectsWithTag(JointPin::kConnectorTag)) {
    if (zone->destroyed()) continue;
    // Squared distances order the same as real ones; on a tie the zone found first stays.
    const float d = (zone->transform().position() - from).sqrMagnitude();
    if (!best || d < best_distance) best = zone, best_distance = d;
  }
  return best;
}

void MissionNavigation::LateUpdate() {
  GameObject* arrow = pointer.get();
  if (!arrow) return;
  const CarController* car = nullptr;
  if (Engine* engine = gameObject()->engine())
    for (const CarController* c : engine->FindObjectsOfType<CarController>())
      if (!c->garageMode) {
        car = c;
        break;
      }
  // If the goal object is gone while enMission is still true, aim is null and the arrow hides
  // instead of falling back to trailers.
  GameObject* aim = enMission ? target.get() : nullptr;
  if (!enMission && pointAtTrailers && car)
    aim = NearestWaitingTrailer(car->transform().position());
  Show(pointer, aim != nullptr);
  if (!aim) return;
  // Moved before the direction is taken, so the heading is measured from the arrow's new place.
  if (car) arrow->transform().set_position(car->transform().position() + Vector3{0, height, 0});
  Vector3 to = aim->transform().position() - arrow->transform().position();
  to.y = 0;
  // Within 1 cm horizontally (0.01 squared is 1e-4) there is no usable direction, so the last
  // rotation stays.
  if (to.sqrMagnitude() > 1e-4f) arrow->transform().set_rotation(Quaternion::LookRotation(to));
}

}  // namespace rl
