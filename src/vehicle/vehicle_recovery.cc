/*
 * Tracks how far the vehicle has come along the way-points and puts it back on the course when
 * asked or when it is stranded. Each Update refreshes the way-points and the vehicle, advances
 * passed_, and runs two timers that lead to TryRecover. TryRecover picks the spot from passed_ and
 * the vehicle's position, Place moves the body there, and then the cost is raised and shown. Index
 * -1 stands for the start position throughout.
 */
#include "vehicle/vehicle_recovery.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "levels/world_bounds.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/layers.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/localization.h"
#include "vehicle/car_controller.h"

namespace rl {
namespace {

Vector3 Flat(Vector3 v) {
  v.y = 0;
  return v;
}

// How far above the spot the ground is looked for: over any ramp or bank of a course.
constexpr float kGroundSearch = 200;  // m

}  // namespace

// Keeps the found vehicle until it is destroyed, so the scene search runs only while there is
// none. Adopting another one resets progress, start pose and timers together, since they all
// describe one vehicle's run.
CarController* VehicleRecovery::Vehicle() {
  CarController* car = vehicle_.get();
  if (car && !car->destroyed()) return car;
  vehicle_.reset();
  Engine* engine = gameObject()->engine();
  if (!engine) return nullptr;
  for (CarController* c : engine->FindObjectsOfType<CarController>()) {
    if (c->garageMode) continue;
    vehicle_ = c;
    // A new vehicle starts the course again.
    passed_ = -1;
    have_start_ = true;
    start_position_ = c->transform().position();
    // Left unnormalised, and close to zero if the vehicle points straight up or down;
    // CourseDirection covers that case.
    start_forward_ = Flat(c->transform().forward());
    overturned_for_ = outside_for_ = 0;
    return c;
  }
  return nullptr;
}

void VehicleRecovery::CollectWaypoints() {
  Engine* engine = gameObject()->engine();
  std::vector<GameObject*> found =
      engine ? engine->FindGameObjectsWithTag(kWaypointTag) : std::vector<GameObject*>{};
  // Names compare as text, so "W10" sorts before "W2"; numbers need leading zeros to follow the
  // course. Equal names keep the order in which the engine returned them.
  std::stable_sort(found.begin(), found.end(),
                   [](const GameObject* a, const GameObject* b) { return a->name() < b->name(); });
  waypoints_.assign(found.begin(), found.end());
}

// The index must lie within waypoints_; a way-point that is gone yields the start position
// instead.
Vector3 VehicleRecovery::WaypointAt(int index) const {
  const GameObject* w = waypoints_[static_cast<size_t>(index)].get();
  return w ? w->transform().position() : start_position_;
}

// The last way-point has no next one, so it reuses the segment leading to it: with three, index 2
// gives point 2 minus point 1. A lone way-point takes the start direction.
Vector3 VehicleRecovery::CourseDirection(int index) const {
  const int n = static_cast<int>(waypoints_.size());
  Vector3 d;
  if (index < 0)
    d = n > 0 ? WaypointAt(0) - start_position_ : start_forward_;
  else if (index + 1 < n)
    d = WaypointAt(index + 1) - WaypointAt(index);
  else if (index > 0)
    d = WaypointAt(index) - WaypointAt(index - 1);
  else
    d = start_forward_;
  // Way-points at the same place or straight above each other leave no flat direction, hence the
  // fallbacks before normalising.
  d = Flat(d);
  if (d.sqrMagnitude() < 1e-6f)
    d = start_forward_.sqrMagnitude() > 1e-6f ? start_forward_ : Vector3::Forward();
  return d.normalized();
}

void VehicleRecovery::Advance(const Vector3& position) {
  const int n = static_cast<int>(waypoints_.size());
  // Loops because a fast vehicle may pass several way-points in one frame.
  while (passed_ + 1 < n) {
    const int next = passed_ + 1;
    const Vector3 to = Flat(WaypointAt(next) - position);
    const bool reached = to.magnitude() <= reachRadius;
    // A negative dot product means the way-point lies behind. With reachRadius 5, a vehicle 10 m
    // past it misses the 5 m reach but counts, being within 20 m. The last way-point has to be
    // reached.
    const bool beyond = next + 1 < n && Vector3::Dot(to, CourseDirection(next)) < 0 &&
                        to.magnitude() < 4 * reachRadius;
    if (!reached && !beyond) break;
    passed_ = next;
  }
}

const WorldBounds* VehicleRecovery::Bounds() {
  // Looked up by name only when the kept one is gone, switched off or renamed, not every frame.
  const WorldBounds* world = bounds_.get();
  if (world && !world->destroyed()) {
    const GameObject& o = *world->gameObject();
    if (!o.destroyed() && o.activeInHierarchy() && o.name() == WorldBounds::kObjectName)
      return world;
  }
  bounds_ = WorldBounds::Find();
  return bounds_.get();
}

bool VehicleRecovery::Outside(const Vector3& p) {
  // A scene with a walled world says where its edge and kill plane are; the fields are for
  // scenes without one.
  if (const WorldBounds* world = Bounds()) return world->Escaped(p);
  if (p.y < killHeight) return true;
  const Vector4& b = worldBounds;
  if (b.x == 0 && b.y == 0 && b.z == 0 && b.w == 0) return false;
  // The vector's y and w are compared with world z: bounds (-50, -80, 50, 80) put x = 51 or z =
  // -81 outside.
  return p.x < b.x || p.z < b.y || p.x > b.z || p.z > b.w;
}

void VehicleRecovery::Update() {
  if (waypoints_.empty() ||
      std::any_of(waypoints_.begin(), waypoints_.end(), [](const auto& w) { return !w; }))
    CollectWaypoints();
  // Fetched before Advance, because a newly found vehicle resets passed_.
  CarController* car = Vehicle();
  if (!car) return;
  if (car->onfinish || car->onpause) {
    overturned_for_ = outside_for_ = 0;
    return;
  }
  const Vector3 position = car->transform().position();
  Advance(position);
  const float dt = Time::deltaTime();
  // An up height of 0.3 is a lean of about 73 degrees. Both timers need an unbroken stretch: a
  // single good frame sets them back to 0.
  overturned_for_ = car->transform().up().y < kOverturnedUp ? overturned_for_ + dt : 0;
  outside_for_ = Outside(position) ? outside_for_ + dt : 0;
  if (Input::GetActionDown(InputAction::kRecover) || overturned_for_ >= upsideDownSeconds ||
      outside_for_ >= outsideSeconds)
    TryRecover();
}

bool VehicleRecovery::TryRecover() {
  if (waypoints_.empty()) CollectWaypoints();
  CarController* car = Vehicle();
  if (!car || car->onfinish || car->onpause) return false;
  const Vector3 position = car->transform().position();
  // Never ahead of the vehicle: step back past any way-point it has rolled back behind.
  int at = passed_;
  while (at >= 0 && Vector3::Dot(Flat(position - WaypointAt(at)), CourseDirection(at)) < 0) --at;
  // passed_ itself stays as it was, so stepping back here does not take away way-points already
  // earned.
  const Vector3 spot = at >= 0 ? WaypointAt(at) : start_position_;
  Place(*car, spot, CourseDirection(at));
  ++recoveries;
  overturned_for_ = outside_for_ = 0;
  Log::Info("Recovered at " +
            (at >= 0 ? waypoints_[static_cast<size_t>(at)]->name() : std::string("the start")));
  _OnRecover.Raise(cost);
  ShowNotice();
  return true;
}

void VehicleRecovery::Place(CarController& car, Vector3 at, Vector3 facing) {
  // The ground under the spot, whatever the way-point's own height; the vehicle is no ground.
  const int vehicle_layer = LayerMask::NameToLayer("Vehicle");
  uint32_t mask = Physics::kDefaultRaycastLayers;
  // The check keeps a negative layer index, meaning no such layer, out of the shift.
  if (vehicle_layer >= 0) mask &= ~(1u << static_cast<unsigned>(vehicle_layer));
  RaycastHit hit;
  // The ray starts 200 m above the spot and is 400 m long, so a spot at height 5 is searched from
  // 205 down to -195. Without a hit the spot keeps its own height.
  const Vector3 above{at.x, at.y + kGroundSearch, at.z};
  if (Physics::Raycast(above, Vector3::Down(), &hit, 2 * kGroundSearch, mask,
                       QueryTriggerInteraction::kIgnore))
    at.y = hit.point.y;
  Transform& t = car.transform();
  // The facing is flat and of unit length, which is what sets the vehicle upright.
  t.SetPositionAndRotation(at + Vector3::Up() * kDropHeight, Quaternion::LookRotation(facing));
  if (Rigidbody* body = car.GetComponent<Rigidbody>()) {
    // Without this the body would carry the speed and spin of its fall into the new place.
    body->set_velocity({});
    body->set_angularVelocity({});
    body->WakeUp();
  }
  for (const _Wheel& w : car.wheels)
    if (WheelCollider* wc = w.wc.get()) wc->Reinitialize();
  car.xAxis = 0;
}

void VehicleRecovery::ShowNotice() {
  UILabel* label = notice.get();
  if (!label) return;
  std::string text = Localization::Get(noticeKey);
  const std::string amount = std::to_string(cost);
  // The search resumes behind the inserted amount, so inserted text is never scanned again; 3 is
  // the length of "{0}". With cost 50, "-{0}" becomes "-50".
  for (size_t p = text.find("{0}"); p != std::string::npos; p = text.find("{0}", p + amount.size()))
    text.replace(p, 3, amount);
  label->text = text;
  if (TweenAlpha* tween = noticeTween.get()) {
    // Rewinding first lets a second recovery during a running fade show its notice from full
    // opacity again.
    tween->from = 1;
    tween->ResetToBeginning();
    tween->PlayForward();
  }
}

}  // namespace rl
