#pragma once
// Keeps a follow camera out of trees, rocks, walls and hills: sits on the object that carries the
// Camera, below its rig. Every frame, after the rigs have moved, it casts from a pivot above the
// target (pivotHeight over its origin) toward where the rig put the camera, against static
// colliders only (no triggers, no bodies, not the "Vehicle" or "UI" layers). The cast is five
// parallel rays, the middle one and four `radius` off it along the camera's right and up, and
// reaches `radius` past the camera, so an obstacle just behind it counts too.
//
// The camera then stands `reach` from the pivot along that line, where
//   allowed  = clamp(first hit - radius, minDistance, the rig's own distance)
//   reach    is the rig's own distance while nothing is in the way; eases toward allowed at
//            pullInRate (1/s) when that is nearer, never deeper than first hit - nearMargin, so
//            it is never inside an obstacle; eases back out at easeOutRate only after the view
//            has been free to stand farther out for holdTime seconds, so a trunk flicking
//            through the line or a hit that wavers as the vehicle moves does not pump the view.
// Only the camera object's own position moves, never the rig, so the rigs' smoothing reads its
// own state; what this behaviour moved is put back before the next frame's cast (and when it is
// disabled) unless something else (a shake) has placed the camera since.
//
// target: followed object; when unset or inactive, the object tagged "Player". No target: the
// camera stays where the rig put it. It runs whether or not anything is drawn: the cameras' poses
// are part of the state a replay is checked by.

#include <cstdint>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class CameraClearance : public Behaviour {
 public:
  RL_COMPONENT(CameraClearance)

  Handle<GameObject> target;
  float pivotHeight = 1.2f;  // m above the target's origin where the cast starts
  float radius = 0.35f;      // m, half the width of the cast and the room kept off a hit
  float nearMargin = 0.12f;  // m, the least room between camera and an obstacle
  float minDistance = 1.0f;  // m from the pivot the camera comes in to at most
  float pullInRate = 12;     // 1/s
  float easeOutRate = 2.5f;  // 1/s
  float holdTime = 0.35f;    // s clear before easing back out

  // m from the pivot the camera stands at this frame; negative until the first cast.
  float reach() const { return reach_; }
  // The distance the rig asked for this frame (pivot to where the rig put the camera).
  float wanted() const { return wanted_; }

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<CameraClearance>& t) {
    t.Field("target", &CameraClearance::target)
        .Field("pivotHeight", &CameraClearance::pivotHeight, "m")
        .Field("radius", &CameraClearance::radius, "m")
        .Field("nearMargin", &CameraClearance::nearMargin, "m")
        .Field("minDistance", &CameraClearance::minDistance, "m")
        .Field("pullInRate", &CameraClearance::pullInRate, "1/s")
        .Field("easeOutRate", &CameraClearance::easeOutRate, "1/s")
        .Field("holdTime", &CameraClearance::holdTime, "s");
  }

 private:
  GameObject* Target();
  // Metres from the pivot along dir to the nearest static hit of the five rays, up to length;
  // infinity when all are clear.
  float FirstHit(const Vector3& pivot, const Vector3& dir, float length) const;
  void PutBack();

  uint32_t mask_ = 0;          // layers that hold the view: not the vehicle's nor the UI's
  Handle<GameObject> player_;  // the "Player" found while no target is set
  std::uint64_t seen_hierarchy_ = 0, seen_components_ = 0;  // the engine's counts then
  bool pulled_in_ = false;  // the camera stands short of where the rig put it
  float reach_ = -1;
  float wanted_ = 0;
  float clear_for_ = 0;   // s the view could have stood farther out
  bool placed_ = false;   // the camera stands where this behaviour put it
  Vector3 rest_local_;    // the camera's local position before this behaviour moved it
  Vector3 placed_local_;  // the local position it was given
};

}  // namespace rl
