/*
 * Runs a trailer's mission from start to success or failure. Coupling raises the start event, a
 * fallen load arrives as an event from LoadItem, and trigger entries lead to ReachGoal or the
 * bonus event. The flags onOff and errorMission keep each outcome from being handled twice, and
 * MissionGUI is told last.
 */
#include "levels/dorse.h"

#include "levels/load_item.h"
#include "levels/mission_gui.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui_handles.h"

namespace rl {

int Dorse::MissionID() const {
  const MissionKit* kit = GetComponent<MissionKit>();
  // Without a kit the ID is 0, so only zones and failures that carry 0 match.
  return kit ? kit->missionID : 0;
}

void Dorse::Start() {
  LoadItem::_OnErrorMission.Add(this, &Dorse::LoadItem__OnErrorMission);
}

void Dorse::OnDisable() {
  LoadItem::_OnErrorMission.Remove(this, &Dorse::LoadItem__OnErrorMission);
}

void Dorse::OnStartMission() {
  if (_Mission_OnStart.HasSubscribers()) _Mission_OnStart.Raise(MissionID(), finishTarget.get());
  Show(startFlag, false);
}

void Dorse::LoadItem__OnErrorMission(MissionKit* missionKit) {
  if (onOff || !missionKit || missionKit->missionID != MissionID() || errorMission) return;
  errorMission = true;
  if (HingeJoint* hitch = GetComponent<HingeJoint>()) {
    hitch->set_connectedBody({});
    // Clearing the connection alone would leave the joint tying the trailer to the world;
    // destroying it lifts that hold too.
    GameObject::Destroy(hitch);
  }
  if (MissionGUI* gui = MissionGUI::instance.get()) {
    gui->On_MissionError();
    gui->CheckMissions();
  }
}

void Dorse::OnTriggerEnter(Collider& other) {
  GameObject* zone = other.gameObject();
  if (!zone) return;
  if (zone->CompareTag(kMissionGoalTag)) {
    if (const MissionKit* kit = zone->GetComponent<MissionKit>()) ReachGoal(*kit);
  } else if (zone->CompareTag(kBonusGoalTag)) {
    if (_OnSuccesBonus.HasSubscribers()) _OnSuccesBonus.Raise();
  }
}

void Dorse::ReachGoal(const MissionKit& zone) {
  if (onOff || zone.missionID != MissionID()) return;
  Show(finishFlag, false);
  if (HingeJoint* hitch = GetComponent<HingeJoint>()) hitch->set_connectedBody({});
  // Set before the event and the GUI calls, so anything they trigger already sees the mission as
  // succeeded.
  onOff = true;
  MissionKit* kit = GetComponent<MissionKit>();
  if (_Mission_OnFinish.HasSubscribers()) _Mission_OnFinish.Raise(kit);
  if (MissionGUI* gui = MissionGUI::instance.get()) {
    if (kit) gui->On_MissionEndPanel(kit);
    gui->CheckMissions();
  }
}

}  // namespace rl
