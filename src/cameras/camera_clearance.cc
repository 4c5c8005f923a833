#include "cameras/camera_clearance.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/mathf.h"
#include "platform/engine/engine.h"
#include "platform/engine/layers.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"

namespace rl {
namespace {

constexpr float kSettled = 1e-3f;  // m: an allowed distance this close to reach_ is not clear

}  // namespace

void CameraClearance::Awake() {
  mask_ = Physics::kDefaultRaycastLayers & ~LayerMask::GetMask({"Vehicle", "UI"});
}

GameObject* CameraClearance::Target() {
  GameObject* t = target.get();
  if (t && t->activeInHierarchy()) return t;
  // The search runs again only after objects or components came, went or were switched, or
  // when the one found stopped being a live "Player".
  const Engine* engine = Engine::Current();
  const std::uint64_t hierarchy = engine ? engine->hierarchyChanges() : 0;
  const std::uint64_t components = engine ? engine->componentChanges() : 0;
  GameObject* player = player_.get();
  if (hierarchy != seen_hierarchy_ || components != seen_components_ || !player ||
      player->destroyed() || !player->activeInHierarchy() || !player->CompareTag("Player")) {
    player = GameObject::FindWithTag("Player");
    player_ = player;
    seen_hierarchy_ = hierarchy;
    seen_components_ = components;
  }
  return player;
}

float CameraClearance::FirstHit(const Vector3& pivot, const Vector3& dir, float length) const {
  const Transform& cam = transform();
  const Vector3 right = cam.right() * radius, up = cam.up() * radius;
  const Ray rays[] = {{pivot, dir},
                      {pivot + right, dir},
                      {pivot - right, dir},
                      {pivot + up, dir},
                      {pivot - up, dir}};
  RaycastHit hits[std::size(rays)];
  // Loose bodies (cargo, a gate's leaf) are looked past: only what stays put holds the view.
  if (Physics::RaycastEach(rays, hits, length, mask_, QueryTriggerInteraction::kIgnore,
                           QueryColliders::kStaticOnly) == 0)
    return mathf::kInfinity;
  float nearest = mathf::kInfinity;
  for (const RaycastHit& hit : hits)
    if (hit.collider) nearest = std::min(nearest, hit.distance);
  return nearest;
}

void CameraClearance::PutBack() {
  Transform& cam = transform();
  if (placed_ && cam.localPosition() == placed_local_) cam.set_localPosition(rest_local_);
  placed_ = false;
}

void CameraClearance::OnDisable() {
  PutBack();
  reach_ = -1;
  pulled_in_ = false;
}

void CameraClearance::LateUpdate() {
  PutBack();
  GameObject* t = Target();
  if (!t) {
    reach_ = -1;
    pulled_in_ = false;
    return;
  }
  Transform& cam = transform();
  const Vector3 pivot = t->transform().position() + Vector3::Up() * pivotHeight;
  const Vector3 to_camera = cam.position() - pivot;
  wanted_ = to_camera.magnitude();
  if (wanted_ < 1e-3f) return;
  const Vector3 dir = to_camera / wanted_;
  const float hit = FirstHit(pivot, dir, wanted_ + radius);
  const float floor = std::min(minDistance, wanted_);
  const float allowed = std::clamp(hit - radius, floor, wanted_);
  const float deepest = std::max(floor, hit - nearMargin);  // never inside what was hit
  const float dt = Time::deltaTime();
  if (reach_ < 0 || !pulled_in_) reach_ = wanted_;  // nothing in the way: wherever the rig goes
  if (allowed < reach_ + kSettled) {                // blocked, or held where the obstacle allows
    clear_for_ = 0;
    reach_ += (allowed - reach_) * mathf::Clamp01(pullInRate * dt);
  } else {
    clear_for_ += dt;
    if (clear_for_ >= holdTime) reach_ += (allowed - reach_) * mathf::Clamp01(easeOutRate * dt);
  }
  reach_ = std::clamp(std::min(reach_, deepest), floor, wanted_);
  pulled_in_ = reach_ < wanted_ - 1e-4f;
  if (!pulled_in_) return;
  rest_local_ = cam.localPosition();
  cam.set_position(pivot + dir * reach_);
  placed_local_ = cam.localPosition();
  placed_ = true;
}

}  // namespace rl
