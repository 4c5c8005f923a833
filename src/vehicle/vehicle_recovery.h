#pragma once
// Puts a stranded vehicle back on the course: upright, at rest, on the ground at the last
// way-point it has passed, facing the next one. Sits on a scene object of a driving scene (the
// level flow's); the vehicle is the scene's first CarController that is not a garage display
// model, and the course is the scene's objects tagged "Waypoint" in name order (the line the
// autopilot drives).
//
// A way-point counts as passed once the vehicle has come within reachRadius of it or gone past
// it toward the next one (within 4 x reachRadius), one after the other, so a short cut earns no
// way-point it skipped. Before the first one the place is where the vehicle stood when it was
// first seen. Recovery never moves a vehicle forward along the course: if it has rolled back
// behind its last way-point, an earlier one (or the start) is used.
//
// Triggers: Recover() (bound to the phone HUD's button), the R key, which a pad's Back (select)
// button also sends; and by itself after upsideDownSeconds on its side or roof, or
// outsideSeconds outside the world: past the scene's WorldBounds (its play area or below its kill
// plane), or, in a scene without one, below killHeight or outside worldBounds. Nothing happens
// while the vehicle is
// paused or past the finish.
//
// Each recovery costs `cost`: raised as VehicleRecovery._OnRecover(cost) for the mode's flow to
// book (coins in a challenge level, seconds in a timed run), and stated on `notice` with the
// localised text of noticeKey, "{0}" replaced by the cost, faded out by noticeTween (a scene
// where recovering is free, such as the test course, sets cost 0 and a key without "{0}").
// Main thread only.

#include <string>

#include "core/game_event.h"
#include "core/handle.h"
#include "core/quaternion.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/tween_alpha.h"
#include "platform/ui/ui_label.h"

namespace rl {

class CarController;
class WorldBounds;

class VehicleRecovery : public Behaviour {
 public:
  RL_COMPONENT(VehicleRecovery)

  static constexpr const char* kWaypointTag = "Waypoint";
  // Up vector's height below which the vehicle counts as on its side or roof.
  static constexpr float kOverturnedUp = 0.3f;
  // Metres above the ground the vehicle is dropped, so its wheels settle without a jolt.
  static constexpr float kDropHeight = 1.0f;

  static inline GameEvent<VehicleRecovery, int> _OnRecover{"VehicleRecovery._OnRecover"};

  float killHeight = -30;       // m: below this the vehicle has fallen off the world
  Vector4 worldBounds;          // world x min, z min, x max, z max; all 0 means unbounded
  float upsideDownSeconds = 4;  // s on its side or roof before recovering by itself
  float outsideSeconds = 1;     // s fallen or out of bounds before recovering by itself
  float reachRadius = 5;        // m
  int cost = 50;                // charged per recovery, in the mode's currency
  std::string noticeKey = "RECOVERED_COINS";
  Handle<UILabel> notice;  // the HUD line that states the cost
  Handle<TweenAlpha> noticeTween;
  int recoveries = 0;  // recoveries so far in this scene

  // Recovers now, unless paused, finished or without a vehicle (the HUD button's method).
  void Recover() { TryRecover(); }
  // The same; returns whether it did.
  bool TryRecover();
  int lastPassed() const { return passed_; }  // -1 before the first way-point

  void Update() override;

  static void Reflect(TypeBuilder<VehicleRecovery>& t) {
    t.Field("killHeight", &VehicleRecovery::killHeight, "m")
        .Field("worldBounds", &VehicleRecovery::worldBounds, "m")
        .Field("upsideDownSeconds", &VehicleRecovery::upsideDownSeconds, "s")
        .Field("outsideSeconds", &VehicleRecovery::outsideSeconds, "s")
        .Field("reachRadius", &VehicleRecovery::reachRadius, "m")
        .Field("cost", &VehicleRecovery::cost)
        .Field("noticeKey", &VehicleRecovery::noticeKey)
        .Field("notice", &VehicleRecovery::notice)
        .Field("noticeTween", &VehicleRecovery::noticeTween)
        .Field("recoveries", &VehicleRecovery::recoveries)
        .Method("Recover", &VehicleRecovery::Recover);
  }

 private:
  CarController* Vehicle();
  void CollectWaypoints();
  Vector3 WaypointAt(int index) const;
  // Unit direction of the course at way-point `index` (flat), toward the next one.
  Vector3 CourseDirection(int index) const;
  void Advance(const Vector3& position);
  bool Outside(const Vector3& position);
  const WorldBounds* Bounds();
  void Place(CarController& car, Vector3 at, Vector3 facing);
  void ShowNotice();

  Handle<CarController> vehicle_;
  Handle<WorldBounds> bounds_;  // the scene's, kept while it stays the one WorldBounds::Find gives
  std::vector<Handle<GameObject>> waypoints_;
  int passed_ = -1;
  bool have_start_ = false;
  Vector3 start_position_;
  Vector3 start_forward_;
  float overturned_for_ = 0;
  float outside_for_ = 0;
};

}  // namespace rl
