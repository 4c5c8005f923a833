#pragma once
// The guidance arrow of a mission map. The pointer floats `height` metres above the player's
// vehicle and turns its forward axis (world up kept up) toward where to go:
//   - while a mission runs (Dorse._Mission_OnStart): its goal, target = finishTarget;
//   - otherwise, with pointAtTrailers, the coupling zone of the nearest waiting trailer, so a
//     player who has just finished a tow is led to the next one; with none left, or without
//     pointAtTrailers, the pointer is hidden.
// A mission's end (Dorse._Mission_OnFinish) or any mission's failure (LoadItem._OnErrorMission)
// ends the guidance to a goal: enMission = false, target cleared. Coupling a second trailer
// re-aims the arrow at the new goal.
// Hidden in Awake; subscribes to the three events at Start, unsubscribes in OnDestroy.

#include "core/handle.h"
#include "levels/mission_kit.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class MissionNavigation : public Behaviour {
 public:
  RL_COMPONENT(MissionNavigation)

  bool enMission = false;       // a mission is in progress
  Handle<GameObject> target;    // the goal of the mission in progress
  Handle<GameObject> pointer;   // the arrow
  float height = 3.2f;          // m above the vehicle's root
  bool pointAtTrailers = true;  // between missions, lead to the nearest waiting trailer

  void Dorse__Mission_OnStart(int missionId, GameObject* finishTarget);
  void Dorse__Mission_OnFinish(MissionKit* missionKit);
  void LoadItem__OnErrorMission(MissionKit* missionKit);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void LateUpdate() override;

  static void Reflect(TypeBuilder<MissionNavigation>& t) {
    t.Field("enMission", &MissionNavigation::enMission)
        .Field("target", &MissionNavigation::target)
        .Field("pointer", &MissionNavigation::pointer)
        .Field("height", &MissionNavigation::height, "m")
        .Field("pointAtTrailers", &MissionNavigation::pointAtTrailers);
  }

 private:
  void StopGuiding();
  GameObject* NearestWaitingTrailer(const Vector3& from) const;
};

}  // namespace rl
