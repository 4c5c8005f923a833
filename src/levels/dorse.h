#pragma once
// Dorse ("trailer"): a trailer of a cargo mission, on its own axle, with its tow hitch (the
// HingeJoint on its object, kasaJoint of its JointConnector), its MissionKit and its cargo.
//
// Waiting: uncoupled, the hitch holding the drawbar to the world, startFlag shown. The vehicle's
// JointPin entering the trailer's coupling zone calls OnStartMission (through JointConnector):
// _Mission_OnStart(missionID, finishTarget) is raised and startFlag hidden; the mission runs.
//
// Failure (LoadItem._OnErrorMission with this trailer's missionID, once, not after success):
// errorMission = true, the hitch is cleared and removed (the trailer stands loose where it is),
// then MissionGUI::instance counts the failure (On_MissionError) and the mission (CheckMissions).
//
// Trigger entries of the trailer's body:
//   "EndMissionPoint" with this missionID, not yet succeeded: finishFlag hidden, the hitch let go
//     of the vehicle (it holds the trailer to its place in the goal), onOff = true,
//     _Mission_OnFinish(kit), then MissionGUI::instance On_MissionEndPanel(kit) and
//     CheckMissions. A mission that failed may still be finished this way (the goal does not
//     ask): it is then counted a second time, which the scene cannot reach with its trailer
//     already loose and its cargo on the ground.
//   "EndBonusPoint": _OnSuccesBonus() on every entry (GUIBonusLevel pays once).
// Without a MissionGUI (a bonus level) the counting calls are skipped.
//
// Game events (main thread, raised only while someone listens):
//   _Mission_OnStart(missionId, finishTarget)  a trailer was coupled
//   _Mission_OnFinish(kit)                     a trailer reached its goal
//   _OnSuccesBonus()                           a trailer entered a bonus goal zone
//
// Subscribes to LoadItem._OnErrorMission at Start, unsubscribes in OnDisable.

#include <vector>

#include "core/game_event.h"
#include "core/handle.h"
#include "levels/mission_kit.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/hinge_joint.h"

namespace rl {

class Dorse : public Behaviour {
 public:
  RL_COMPONENT(Dorse)

  static constexpr const char* kMissionGoalTag = "EndMissionPoint";
  static constexpr const char* kBonusGoalTag = "EndBonusPoint";

  static inline GameEvent<Dorse, int, GameObject*> _Mission_OnStart{"Dorse._Mission_OnStart"};
  static inline GameEvent<Dorse, MissionKit*> _Mission_OnFinish{"Dorse._Mission_OnFinish"};
  static inline GameEvent<Dorse> _OnSuccesBonus{"Dorse._OnSuccesBonus"};

  Handle<GameObject> finishTarget;  // the goal zone, for the guidance arrow
  bool onOff = false;               // the mission has succeeded
  bool errorMission = false;        // the mission has failed
  Handle<GameObject> startFlag;     // marker above the waiting trailer
  Handle<GameObject> finishFlag;    // marker at the goal
  // The loose load on the bed: it travels with the trailer when it jumps onto the pin.
  std::vector<Handle<GameObject>> cargo;

  void OnStartMission();
  void LoadItem__OnErrorMission(MissionKit* missionKit);

  void Start() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;

  static void Reflect(TypeBuilder<Dorse>& t) {
    t.Field("finishTarget", &Dorse::finishTarget)
        .Field("onOff", &Dorse::onOff)
        .Field("errorMission", &Dorse::errorMission)
        .Field("startFlag", &Dorse::startFlag)
        .Field("finishFlag", &Dorse::finishFlag)
        .Field("cargo", &Dorse::cargo)
        .Method("OnStartMission", &Dorse::OnStartMission);
  }

 private:
  int MissionID() const;
  void ReachGoal(const MissionKit& zone);
};

}  // namespace rl
