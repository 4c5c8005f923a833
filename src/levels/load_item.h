#pragma once
// A cargo item of a mission: a loose rigid body with its MissionKit, lying on the trailer's bed
// and held there by nothing but friction. Driven badly, it slides off.
//
// When its trailer is coupled (Dorse._Mission_OnStart with the item's own missionID) its gravity
// is switched off for kFloatSeconds while the trailer jumps onto the pin ("InvokeGravity" then
// switches it back on and resets the centre of mass to the shapes' own). Other missions' starts
// change nothing.
//
// Its first contact with an object tagged "ground" raises _OnErrorMission(kit) and sets coll; an
// item reports one ground contact in its life, coupled or not.
//
// Game event (main thread, raised only while someone listens):
//   _OnErrorMission(kit)   a cargo item touched the ground
// Subscribes to Dorse._Mission_OnStart at Start, unsubscribes in OnDestroy.

#include "core/game_event.h"
#include "levels/mission_kit.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class LoadItem : public Behaviour {
 public:
  RL_COMPONENT(LoadItem)

  static constexpr const char* kGroundTag = "ground";
  static constexpr float kFloatSeconds = 0.15f;

  static inline GameEvent<LoadItem, MissionKit*> _OnErrorMission{"LoadItem._OnErrorMission"};

  bool coll = false;  // the item has reported its ground contact

  void Dorse__Mission_OnStart(int missionId, GameObject* finishTarget);
  void InvokeGravity();

  void Start() override;
  void OnDestroy() override;
  void OnCollisionEnter(const Collision& collision) override;

  static void Reflect(TypeBuilder<LoadItem>& t) {
    t.Field("coll", &LoadItem::coll).Method("InvokeGravity", &LoadItem::InvokeGravity);
  }
};

}  // namespace rl
