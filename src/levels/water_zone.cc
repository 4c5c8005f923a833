/*
 * Slows vehicles in a box of water: FixedUpdate collects their bodies, then brakes those whose
 * centre of mass passes Contains, while Covers applies a tighter height range for ground contacts.
 */
#include "levels/water_zone.h"

#include <cmath>

#include "levels/ground_map.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "vehicle/car_controller.h"

namespace rl {

bool WaterZone::Contains(const Vector3& point) const {
  const Transform& t = transform();
  // Undoes position and rotation but not scale, so local stays in metres and is compared with half
  // the scale.
  const Vector3 local = Quaternion::Inverse(t.rotation()) * (point - t.position());
  const Vector3 size = t.lossyScale();
  return std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.z) <= size.z * 0.5f &&
         local.y <= reach && local.y >= -reach - 5;
}

bool WaterZone::Covers(const Vector3& point) const {
  const Transform& t = transform();
  const Vector3 local = Quaternion::Inverse(t.rotation()) * (point - t.position());
  const Vector3 size = t.lossyScale();
  return std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.z) <= size.z * 0.5f &&
         local.y <= kWetMargin && local.y >= -5;
}

void WaterZone::OnEnable() {
  if (Engine* engine = gameObject()->engine()) GroundMap::Of(*engine).Add(*this);
}

void WaterZone::OnDisable() {
  if (Engine* engine = gameObject()->engine())
    if (GroundMap* map = GroundMap::Existing(*engine)) map->Remove(*this);
}

void WaterZone::FixedUpdate() {
  // The search repeats each step until it finds a body; after that the list stays fixed, and
  // handles whose body is gone are skipped.
  if (vehicles_.empty()) {
    if (Engine* engine = Engine::Current())
      for (CarController* car : engine->FindObjectsOfType<CarController>())
        if (!car->garageMode)
          if (Rigidbody* body = car->GetComponent<Rigidbody>()) vehicles_.emplace_back(body);
  }
  const float step = Time::fixedDeltaTime();
  for (const Handle<Rigidbody>& handle : vehicles_) {
    Rigidbody* body = handle.get();
    if (!body || !Contains(body->worldCenterOfMass())) continue;
    const Vector3 v = body->velocity();
    // Capped at 1, so a large drag or step can stop the body but not reverse it; drag 0.3 with a
    // 0.02 s step gives 0.006.
    const float k = std::fmin(drag * step, 1.0f);
    body->AddForce({-v.x * k, 0, -v.z * k}, ForceMode::kVelocityChange);
  }
}

}  // namespace rl
