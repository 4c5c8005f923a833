#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

#include "app/steering.h"
#include "core/log.h"
#include "core/mathf.h"
#include "levels/course_pace.h"
#include "levels/finish_dedect.h"
#include "levels/racecourse_mode.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "vehicle/car_controller.h"

namespace rl {

using steering::Flat;
using steering::YawBetween;

Autopilot::Autopilot(Engine& engine) : engine_(engine), devices_(engine.input().source()) {
  engine_.input().set_source(&feed_);
  FinishDedect::_OnFinishLine.Add(this, &Autopilot::FinishDedect__OnFinishLine);
  if (engine_.application().platform != RuntimePlatform::kDesktop)
    Log::Warning("Autopilot: the vehicle reads the keyboard only on the desktop platform");
}

Autopilot::~Autopilot() {
  FinishDedect::_OnFinishLine.Remove(this, &Autopilot::FinishDedect__OnFinishLine);
  // Not back to the source it replaced: that may be gone by now (the window closes first).
  if (engine_.input().source() == &feed_) engine_.input().set_source(nullptr);
}

void Autopilot::Feed::Poll(std::vector<InputEvent>& out) {
  pilot_.input_.Poll(out);
  if (!pilot_.devices_) return;
  const size_t own = out.size();
  pilot_.devices_->Poll(out);
  const bool driving = pilot_.vehicle_ && !pilot_.done_;
  if (driving) out.resize(own);
}

CarController* Autopilot::Vehicle() {
  CarController* car = vehicle_.get();
  if (car && !car->destroyed()) return car;
  vehicle_.reset();
  for (CarController* c : engine_.FindObjectsOfType<CarController>()) {
    if (c->garageMode) continue;
    vehicle_ = c;
    // A new vehicle is a new run (a map opened again from a window's menu).
    finished_ = done_ = false;
    still_for_ = since_progress_ = blocked_for_ = backing_for_ = 0;
    return c;
  }
  return nullptr;
}

// One dead handle is enough to drop the whole list, since next_ counts positions in it.
bool Autopilot::WaypointsLost() const {
  return waypoints_.empty() || std::any_of(waypoints_.begin(), waypoints_.end(),
                                           [](const Handle<GameObject>& w) { return !w; });
}

void Autopilot::CollectWaypoints() {
  std::vector<GameObject*> found = engine_.FindGameObjectsWithTag(kWaypointTag);
  // Names compare as text, so their numbers need equal width: "WP10" would come before "WP9".
  std::stable_sort(found.begin(), found.end(),
                   [](const GameObject* a, const GameObject* b) { return a->name() < b->name(); });
  waypoints_.assign(found.begin(), found.end());
  paces_.clear();
  for (const GameObject* w : found) {
    const CoursePace* pace = w->GetComponent<CoursePace>();
    // The floor of 0.5 keeps a limit of zero or less from being read as 0, which means no pace.
    paces_.push_back(pace ? std::max(pace->limit, 0.5f) : 0.0f);
  }
  next_ = 0;
  since_progress_ = 0;
  if (!waypoints_.empty())
    Log::Info("Autopilot: " + std::to_string(waypoints_.size()) + " way-points");
}

// A loop, because one frame may clear several way-points. It stops at the first one not yet
// cleared, so the order is kept.
bool Autopilot::Advance(const Vector3& position) {
  bool moved = false;
  while (next_ < waypoint_count()) {
    const Vector3 wp = waypoints_[static_cast<size_t>(next_)]->transform().position();
    const Vector3 to = Flat(wp - position);
    bool passed = false;
    if (next_ + 1 < waypoint_count()) {
      // Past the point along the course: beyond the bisecting line toward the next leg.
      const Vector3 ahead =
          Flat(waypoints_[static_cast<size_t>(next_ + 1)]->transform().position() - wp);
      // The dot product is negative once the vehicle is beyond the way-point in the direction of
      // the next leg. 8 m to the side and 3 m beyond is 8.5 m away, outside the 5 m radius, yet
      // counts as passed. The limit of 20 m keeps distant parts of the course from counting.
      passed = Vector3::Dot(to, ahead) < 0 && to.magnitude() < 4 * reachRadius;
    }
    if (to.magnitude() > reachRadius && !passed) break;
    ++next_;
    moved = true;
  }
  return moved;
}

Autopilot::Controls Autopilot::Drive(const CarController& car) const {
  Controls c;
  const Transform& t = car.transform();
  const Vector3 position = t.position();
  const Vector3 forward = Flat(t.forward());
  Vector3 aim;
  float turn = 0;  // degrees the course bends at the way-point aimed at
  if (next_ < waypoint_count()) {
    const Vector3 wp = waypoints_[static_cast<size_t>(next_)]->transform().position();
    aim = Flat(wp - position);
    if (next_ + 1 < waypoint_count()) {
      const Vector3 leg_in =
          next_ > 0 ? Flat(wp - waypoints_[static_cast<size_t>(next_ - 1)]->transform().position())
                    : aim;
      const Vector3 leg_out =
          Flat(waypoints_[static_cast<size_t>(next_ + 1)]->transform().position() - wp);
      // Only a bend close ahead asks for the corner speed.
      const float near = mathf::Clamp01(1.5f - aim.magnitude() / 25.0f);
      turn = std::fabs(YawBetween(leg_in, leg_out)) * near;
    }
  } else if (waypoint_count() >= 2) {
    // Past the last way-point: keep going along the last leg until the line is crossed.
    aim = Flat(waypoints_.back()->transform().position() -
               waypoints_[waypoints_.size() - 2]->transform().position());
  } else {
    aim = forward;
  }
  if (reckless && next_ > 0 && next_ < waypoint_count()) {
    // Without lifting it cannot turn back onto a leg it swung wide of, so once off the leg it
    // aims at a point ahead on the course, not at the way-point: heading for the way-point from
    // the side it would steer round whatever lies across the course.
    // Its leg is the course's, moved recklessLine to the side.
    Vector3 from = waypoints_[static_cast<size_t>(next_ - 1)]->transform().position();
    const Vector3 to = waypoints_[static_cast<size_t>(next_)]->transform().position();
    const Vector3 leg = Flat(to - from);
    const float length = leg.magnitude();
    if (length > 0.1f) {
      const Vector3 dir = leg / length;
      const Vector3 side = Vector3{dir.z, 0, -dir.x} * recklessLine;
      from = from + side;
      const Vector3 off = Flat(position - from);
      const float along = Vector3::Dot(off, dir);
      const float ahead = along + recklessLookAhead;
      const float aside = (off - dir * along).magnitude();
      aim = ahead < length && aside > recklessOffLeg ? Flat(from + dir * ahead - position)
                                                     : Flat(to + side - position);
    }
  }
  const float error = YawBetween(forward, aim);
  c.steer = mathf::Clamp(error / fullLockAngle, -1.0f, 1.0f);
  if (reckless) {
    c.throttle = mathf::Clamp01(recklessThrottle);
    return c;
  }
  const float sharpness = mathf::Clamp01(std::max(turn, std::fabs(error)) / 60.0f);
  float wanted = mathf::Lerp(cruiseSpeed, cornerSpeed, sharpness);
  const float speed = car.velocity;
  // Paces: the one of the stretch being driven, and the next one once it is within braking
  // distance.
  bool paced = false;
  if (next_ > 0 && next_ <= waypoint_count() && paces_[static_cast<size_t>(next_ - 1)] > 0) {
    wanted = std::min(wanted, paces_[static_cast<size_t>(next_ - 1)]);
    paced = true;
  }
  if (next_ < waypoint_count() && paces_[static_cast<size_t>(next_)] > 0) {
    const float pace = paces_[static_cast<size_t>(next_)];
    const float braking = std::max(speed * speed - pace * pace, 0.0f) / (2 * kPaceDecel);
    if (aim.magnitude() < braking + kPaceMargin) {
      wanted = std::min(wanted, pace);
      paced = true;
    }
  }
  if (speed < wanted) {
    c.throttle = mathf::Clamp(0.3f + (wanted - speed) * 0.5f, 0.0f, 1.0f);
  } else if (speed > wanted + (paced ? 0.5f : 3.0f)) {
    c.brake = true;
  }
  return c;
}

void Autopilot::Apply(const Controls& c) {
  steering::Apply(input_, c, applied_);
}

void Autopilot::Finish(std::string_view line, bool error) {
  if (done_) return;
  done_ = true;
  if (error) {
    Log::Error(line);
  } else {
    Log::Info(line);
  }
  if (!quitWhenDone) return;  // someone watching presses the finish panel's buttons
  // Like a player who keeps every finished run: the replay ends on the frame the run stops.
  for (RacecourseMode* mode : engine_.FindObjectsOfType<RacecourseMode>())
    if (mode->finish) mode->SaveReplay();
  engine_.application().quit_requested = true;
}

void Autopilot::AfterLateUpdate() {
  CarController* car = Vehicle();
  if (!car || done_) return;
  if (WaypointsLost()) CollectWaypoints();
  const float dt = engine_.time().delta;
  if (finished_) {
    Apply({});
    const Rigidbody* body = car->rb.get();
    const float speed = body ? body->velocity().magnitude() : 0.0f;
    still_for_ = speed < restSpeed ? still_for_ + dt : 0;
    if (still_for_ >= restSeconds) Finish("Autopilot: vehicle at rest", false);
    return;
  }
  since_progress_ = Advance(car->transform().position()) ? 0 : since_progress_ + dt;
  if (since_progress_ > stuckSeconds) {
    Apply({});
    Finish(("Autopilot: no progress toward way-point " + std::to_string(next_) + " for " +
            std::to_string(static_cast<int>(stuckSeconds)) + " s; giving up"),
           true);
    return;
  }
  Controls c = Drive(*car);
  if (backing_for_ > 0) {
    backing_for_ -= dt;
    Apply({-c.steer, -1, false});
    return;
  }
  const bool blocked = applied_.throttle > 0 && std::fabs(car->velocity) < backOffSpeed;
  blocked_for_ = blocked ? blocked_for_ + dt : 0;
  if (blocked_for_ > backOffAfter) {
    blocked_for_ = 0;
    backing_for_ = backOffSeconds;
    Log::Info("Autopilot: blocked before way-point " + std::to_string(next_) + ", backing off");
    Apply({-c.steer, -1, false});
    return;
  }
  Apply(c);
}

}  // namespace rl
