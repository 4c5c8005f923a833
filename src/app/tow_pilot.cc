/*
 * Drives a vehicle through tow missions by scripted input, one decision a frame. AfterLateUpdate
 * finds the vehicle, collects the routes once, checks whether the mission in hand is over and then
 * runs the current phase, which fills a fresh Controls that Apply sends on. The phases go
 * approach, stop, reverse, tow; a missed hitch leads back to approach, and coupling leads to tow
 * from wherever it happens. point_ indexes the approach or the tow list depending on the phase, so
 * it is reset when the list changes.
 */
#include "app/tow_pilot.h"

#include <algorithm>
#include <cmath>

#include "app/steering.h"
#include "core/log.h"
#include "core/mathf.h"
#include "levels/dorse.h"
#include "levels/gui_bonus_level.h"
#include "levels/joint_pin.h"
#include "levels/mission_kit.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "vehicle/car_controller.h"

namespace rl {

using steering::Flat;
using steering::YawBetween;

TowPilot::TowPilot(Engine& engine) : engine_(engine) {
  engine_.input().set_source(&input_);
  if (engine_.application().platform != RuntimePlatform::kDesktop)
    Log::Warning("TowPilot: the vehicle reads the keyboard only on the desktop platform");
}

// The engine holds a pointer to input_, which dies with this object; a source that someone else
// has set since is left in place.
TowPilot::~TowPilot() {
  if (engine_.input().source() == &input_) engine_.input().set_source(nullptr);
}

// Keeps the vehicle found earlier until it is destroyed, then searches again, passing over cars in
// garageMode.
CarController* TowPilot::Vehicle() {
  if (CarController* car = vehicle_.get(); car && !car->destroyed()) return car;
  vehicle_.reset();
  for (CarController* c : engine_.FindObjectsOfType<CarController>())
    if (!c->garageMode) return (vehicle_ = c).get();
  return nullptr;
}

// Names sort as plain text, so "Route10" comes before "Route2". A route missing its approach or
// tow points is dropped, and the waypoints are copied as world positions in child order.
void TowPilot::Collect() {
  collected_ = true;
  std::vector<GameObject*> found = GameObject::FindGameObjectsWithTag(kRouteTag);
  std::sort(found.begin(), found.end(),
            [](const GameObject* a, const GameObject* b) { return a->name() < b->name(); });
  for (const GameObject* o : found) {
    Route r;
    if (const MissionKit* kit = o->GetComponent<MissionKit>()) r.id = kit->missionID;
    for (const GameObject* part : o->transform().children()) {
      std::vector<Vector3>* list = part->name() == "Approach" ? &r.approach
                                   : part->name() == "Tow"    ? &r.tow
                                                              : nullptr;
      if (!list) continue;
      for (const GameObject* p : part->transform().children())
        list->push_back(p->transform().position());
    }
    if (!r.approach.empty() && !r.tow.empty()) routes_.push_back(std::move(r));
  }
  if (routes_.empty()) Finish("TowPilot: no tow routes in this scene", true);
}

// Null when no trailer carries the id, which AfterLateUpdate treats as a finished mission.
Dorse* TowPilot::TrailerOf(int id) const {
  for (Dorse* d : engine_.FindObjectsOfType<Dorse>()) {
    const MissionKit* kit = d->GetComponent<MissionKit>();
    if (kit && kit->missionID == id) return d;
  }
  return nullptr;
}

// Reads the vehicle handle without searching, so Vehicle() must have run first.
GameObject* TowPilot::Pin() const {
  const CarController* car = vehicle_.get();
  if (!car) return nullptr;
  if (const JointPin* pin = car->gameObject()->GetComponentInChildren<JointPin>())
    return pin->gameObject();
  return nullptr;
}

// Throttle grows with the shortfall: 1 m/s under gives 0.45, and the careful cap of 0.6 is reached
// at 1.6 m/s under. Up to 2 m/s over, the vehicle coasts, which keeps it from switching between
// throttle and brake.
void TowPilot::Speed(const CarController& car, float wanted, Controls& c) const {
  const float speed = car.velocity;
  if (speed < wanted) {
    c.throttle = mathf::Clamp(0.2f + (wanted - speed) * 0.25f, 0.0f, reckless ? 1.0f : 0.6f);
  } else if (speed > wanted + 2) {
    c.brake = true;
  }
}

// Moves index on for the caller. When no points remain, c is left untouched and the caller must
// choose the controls.
bool TowPilot::Follow(const CarController& car, const std::vector<Vector3>& points, size_t& index,
                      float cruise, float corner, float reach, Controls& c) const {
  const Vector3 position = car.transform().position();
  while (index < points.size()) {
    const Vector3 to = Flat(points[index] - position);
    // Passed: within reach, or beside and behind the vehicle on its way to the next.
    bool passed = to.magnitude() < reach;
    if (!passed && index + 1 < points.size()) {
      const Vector3 leg = Flat(points[index + 1] - points[index]);
      // A positive dot product means the vehicle is already ahead of the point along the next leg.
      // The limit of three times reach keeps a far-off point from being skipped.
      passed = Vector3::Dot(leg, -to) > 0 && to.magnitude() < 3 * reach;
    }
    if (!passed) break;
    ++index;
  }
  if (index >= points.size()) return false;
  const Vector3 forward = Flat(car.transform().forward());
  const Vector3 aim = Flat(points[index] - position);
  const float error = YawBetween(forward, aim);
  // Full lock from 25 degrees off course.
  c.steer = mathf::Clamp(error / 25.0f, -1.0f, 1.0f);
  float turn = std::fabs(error);
  // Within 20 m of a point the bend after it counts too, so the vehicle slows before the turn. A
  // turn of 15 degrees gives the speed midway between cruise and corner, 5.25 m/s for the default
  // tow.
  if (index + 1 < points.size() && aim.magnitude() < 20)
    turn = std::max(turn, std::fabs(YawBetween(aim, Flat(points[index + 1] - points[index]))));
  Speed(car, mathf::Lerp(cruise, corner, mathf::Clamp01(turn / 30.0f)), c);
  return true;
}

void TowPilot::Apply(const Controls& c) {
  steering::Apply(input_, c, applied_);
}

// Only the first call counts. The hand brake must be applied before done_ is set, because later
// frames return early and leave it held.
void TowPilot::Finish(const std::string& line, bool error) {
  if (done_) return;
  Apply({0, 0, true});
  done_ = true;
  failed_ = error;
  if (error) {
    Log::Error(line);
  } else {
    Log::Info(line);
  }
  if (quitWhenDone) engine_.application().quit_requested = true;
}

// Clears what belongs to one mission; couplings_ keeps counting over the whole run.
void TowPilot::Next() {
  ++current_;
  phase_ = Phase::kApproach;
  point_ = 0;
  tries_ = 0;
  phase_time_ = 0;
  since_progress_ = 0;
}

void TowPilot::AfterLateUpdate() {
  if (done_) return;
  CarController* car = Vehicle();
  if (!car) return;
  if (!collected_) Collect();
  // Collect ends the run itself when it finds no routes.
  if (done_) return;
  if (current_ >= missions()) {
    Finish("TowPilot: missions done", false);
    return;
  }
  const float dt = engine_.time().delta;
  time_ += dt;
  phase_time_ += dt;
  since_progress_ += dt;
  const Route& route = routes_[static_cast<size_t>(current_)];
  Dorse* trailer = TrailerOf(route.id);
  // A bonus level's outcome lives in its flow: its trailer's goal only raises an event.
  const GUIBonusLevel* bonus = engine_.FindObjectOfType<GUIBonusLevel>();
  // Moving on sends no controls, so the last ones hold until the next frame.
  if (!trailer || trailer->onOff || trailer->errorMission ||
      (bonus && (bonus->endBonus || bonus->gameover))) {
    Next();
    return;
  }
  // The trailer's startFlag being gone or inactive is taken as the sign of coupling.
  const bool coupled = !trailer->startFlag || !trailer->startFlag->activeSelf();
  if (coupled && phase_ != Phase::kTow) {
    ++couplings_;
    phase_ = Phase::kTow;
    point_ = 0;
    phase_time_ = since_progress_ = 0;
  }
  // Only passing a waypoint, coupling or starting a mission resets this clock; time spent stopping
  // and reversing counts against it.
  if (since_progress_ > stuckSeconds) {
    Finish("TowPilot: stuck on mission " + std::to_string(route.id), true);
    return;
  }
  Controls c;
  switch (phase_) {
    case Phase::kApproach: {
      const size_t before = point_;
      const bool more = Follow(*car, route.approach, point_, approachSpeed, 3, 2.5f, c);
      if (point_ != before) since_progress_ = 0;
      // Ease into the last point so the vehicle stops on it, lined up.
      if (point_ + 1 >= route.approach.size()) {
        // With 6 m left the throttle is capped at 0.2 and the brake comes on above 4.1 m/s,
        // replacing Follow's choice.
        const float left = Flat(route.approach.back() - car->transform().position()).magnitude();
        c.throttle = std::min(c.throttle, mathf::Clamp01(left / 15.0f) * 0.5f);
        c.brake = car->velocity > left * 0.6f + 0.5f;
      }
      if (!more) {
        phase_ = Phase::kStop;
        phase_time_ = 0;
      }
      break;
    }
    case Phase::kStop:
      c.brake = true;
      // Both conditions are needed: nearly at rest, and some time spent in this phase.
      if (std::fabs(car->velocity) < 0.15f && phase_time_ > 0.3f) {
        phase_ = Phase::kReverse;
        phase_time_ = 0;
      }
      break;
    case Phase::kReverse: {
      const GameObject* pin = Pin();
      GameObject* zone = nullptr;
      for (GameObject* child : trailer->transform().children())
        if (child->CompareTag(JointPin::kConnectorTag) && !child->destroyed()) zone = child;
      // Without a pin or a zone the controls stay neutral while the stuck clock runs on.
      if (!pin || !zone) break;
      const Vector3 at = zone->transform().position();
      const Vector3 from = pin->transform().position();
      const float distance = Flat(at - from).magnitude();
      // Aim ahead of the drawbar along the trailer's axis, closing in as the pin nears it.
      const Vector3 axis = Flat(trailer->transform().forward()).normalized();
      // The lead is half the distance, at most 4 m: 3 m when 6 m away, shrinking to nothing at the
      // zone.
      const Vector3 aim = at + axis * std::min(distance * 0.5f, 4.0f);
      const Vector3 back = -Flat(car->transform().forward());
      const float error = YawBetween(back, Flat(aim - from));
      // The sign is flipped because steering swings the vehicle the other way in reverse.
      c.steer = mathf::Clamp(-error / 20.0f, -1.0f, 1.0f);
      // Creep the last metres: the pin meets the trailer at walking pace or the load jumps.
      const float wanted = distance < 3 ? 0.5f : reverseSpeed;
      // Velocity is negative in reverse. At the default 1.3 m/s it pushes until -1.3, coasts to
      // -1.6 and brakes beyond that.
      if (car->velocity > -wanted) c.throttle = distance < 3 ? -0.25f : -0.35f;
      if (car->velocity < -wanted - 0.3f) c.brake = true;
      // Past the drawbar without coupling, or out of line: go forward and try again.
      const bool missed = Vector3::Dot(Flat(at - from), back) < -0.5f || phase_time_ > 40;
      if (missed) {
        if (++tries_ >= kTries) {
          Finish("TowPilot: could not couple the trailer of mission " + std::to_string(route.id),
                 true);
          return;
        }
        Log::Info("TowPilot: missed the hitch, lining up again");
        phase_ = Phase::kApproach;
        point_ = route.approach.size() - 2;
        phase_time_ = 0;
      }
      break;
    }
    case Phase::kTow: {
      const size_t before = point_;
      if (reckless) {
        // Called to advance point_, so progress is still noticed; its controls are overwritten
        // below.
        Follow(*car, route.tow, point_, 25, 25, 4, c);
        // With the default period, 0.7 s to the right and then 0.7 s to the left.
        const float swerve = std::fmod(time_, swervePeriod) < swervePeriod * 0.5f ? 1.0f : -1.0f;
        c.steer = swerve;
        c.throttle = 1;
        c.brake = false;
      } else if (!Follow(*car, route.tow, point_, towCruise, towCorner, 4, c)) {
        // Past the goal's middle without the trailer in: crawl on along the last leg.
        c.steer = 0;
        c.throttle = 0.3f;
      }
      if (point_ != before) since_progress_ = 0;
      // Ease the throttle in and keep the pull gentle: loose load slides at a few m/s².
      if (!reckless && dt > 0) {
        const float accel = (car->velocity - last_speed_) / dt;
        // Works from the throttle last applied: at 0.3 and a step of 0.02 s the limit becomes
        // 0.31, or 0.26 when speeding up too hard.
        const float eased = applied_.throttle + (accel > kGentleAccel ? -dt * 2 : dt * 0.5f);
        c.throttle = std::min(c.throttle, std::max(eased, 0.0f));
        // Keeps the brake for real overspeed, above 10.5 m/s by default.
        c.brake = c.brake && car->velocity > towCruise + 4;
      }
      break;
    }
  }
  last_speed_ = car->velocity;
  Apply(c);
}

}  // namespace rl
