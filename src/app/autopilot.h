#pragma once
// A driver for headless runs and course checks: it steers the scene's vehicle along the
// way-points of the course and feeds the controls through the same input path a player's
// keyboard uses (the "Horizontal" and "Vertical" axes and the space bar), so the vehicle's own
// controller does the driving.
//
// Way-points are the active objects tagged "Waypoint", driven in the order of their names
// ("WP00", "WP01", ...); they are collected again when a scene change has removed them. The
// vehicle is the first CarController that is not a garage display model. A way-point counts as
// reached within reachRadius metres or once the vehicle has passed it along the course. Steering
// aims at the next way-point; speed is held at cruiseSpeed on the straights and brought down
// toward cornerSpeed before sharp turns and while the vehicle points far off its aim (braking
// with the space bar when it is much too fast).
//
// A way-point with a CoursePace (an obstacle begins there) asks for at most its limit from it to
// the next way-point: the autopilot brakes down to it in time (kPaceDecel) and keeps to it.
//
// A reckless driver (reckless = true) is the player who never lifts: the throttle held open
// (recklessThrottle) all the way, no braking, paces ignored, steering only to follow the course
// on its own line (recklessLine beside it): thrown off that line, it aims recklessLookAhead
// metres ahead on it, so it runs into what lies across the course
// instead of swinging round it. Levels measure the damage it takes.
//
// Pressed against something (below backOffSpeed with the throttle open for backOffAfter
// seconds) it backs off: full reverse with the steering turned the other way for backOffSeconds,
// so the nose swings clear, then drives on; each back-off is logged.
//
// After the finish line (FinishDedect._OnFinishLine) it lets go of every control; once the
// vehicle has stood still for restSeconds it logs "Autopilot: vehicle at rest" and asks the
// application to quit. Without progress for stuckSeconds it logs an error and quits too, so an
// unattended run always ends. With quitWhenDone off (a run in a window, someone watching) it
// only logs and leaves the rest to the player; a vehicle of a scene opened later (the map
// again, from the menu) starts a new run.
//
// It stands in the engine's input between the player's devices and the game: while there is no
// vehicle to drive (the menus) and once a run is done (the finish panel) the devices' events go
// through, so a player in a window reaches the map and presses the panel's buttons; while it
// drives they are polled (the window keeps working) and dropped.
//
// It is an engine system: each frame, after LateUpdate, it decides the controls of the next
// frame. Main thread only. It works on the desktop platform, whose controller reads the keys.

#include <string>
#include <string_view>
#include <vector>

#include "app/steering.h"
#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/engine_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"

namespace rl {

class CarController;
class Engine;

class Autopilot final : public EngineSystem {
 public:
  static constexpr const char* kWaypointTag = "Waypoint";

  float cruiseSpeed = 14;       // m/s
  float cornerSpeed = 6;        // m/s
  float reachRadius = 5;        // m
  float fullLockAngle = 25;     // degrees of aim error that give full steering
  float restSeconds = 1;        // s below restSpeed before the run counts as done
  float restSpeed = 0.2f;       // m/s
  float stuckSeconds = 60;      // s without reaching a way-point before giving up
  float backOffSpeed = 0.5f;    // m/s: slower than this with the throttle open counts as blocked
  float backOffAfter = 2;       // s blocked before backing off
  float backOffSeconds = 1.5f;  // s of reverse
  // Once at rest after the finish: press "Save replay" on a racecourse and quit. Off, it lets
  // go of the controls and leaves the finish panel to whoever watches.
  bool quitWhenDone = true;
  bool reckless = false;
  // m off its leg from which the reckless driver steers back onto the leg, aiming this far ahead
  // along it (not at the way-point)
  float recklessOffLeg = 1.5f;
  float recklessLookAhead = 10;
  // How this careless driver differs from the next: the throttle it holds (1 = flat out) and the
  // line it keeps, m to the right of the course (negative: to the left).
  float recklessThrottle = 1;
  float recklessLine = 0;

  static constexpr float kPaceDecel = 3;   // m/s² planned when braking for a pace
  static constexpr float kPaceMargin = 6;  // m before the way-point to be down to the pace

  // Takes over the engine's input source (and lets go of it when destroyed).
  explicit Autopilot(Engine& engine);
  ~Autopilot() override;
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  void AfterLateUpdate() override;
  void FinishDedect__OnFinishLine() { finished_ = true; }

  bool finished() const { return finished_; }
  bool done() const { return done_; }
  int next_waypoint() const { return next_; }
  int waypoint_count() const { return static_cast<int>(waypoints_.size()); }

 private:
  using Controls = steering::Controls;
  CarController* Vehicle();
  void CollectWaypoints();
  bool WaypointsLost() const;
  // Steps past every way-point the vehicle has reached or passed; true if any.
  bool Advance(const Vector3& position);
  Controls Drive(const CarController& car) const;
  void Apply(const Controls& c);
  void Finish(std::string_view line, bool error);

  // The engine's input while the autopilot is on.
  class Feed final : public InputSource {
   public:
    explicit Feed(Autopilot& pilot) : pilot_(pilot) {}
    void Poll(std::vector<InputEvent>& out) override;

   private:
    Autopilot& pilot_;
  };

  Engine& engine_;
  ScriptedInput input_;
  InputSource* devices_ = nullptr;  // the source it stood in front of
  Feed feed_{*this};
  Handle<CarController> vehicle_;
  std::vector<Handle<GameObject>> waypoints_;
  std::vector<float> paces_;  // per way-point, m/s; 0 without a CoursePace
  int next_ = 0;
  bool finished_ = false;
  bool done_ = false;
  float still_for_ = 0;       // s the vehicle has been at rest since the finish
  float since_progress_ = 0;  // s since the last way-point was reached
  float blocked_for_ = 0;     // s below backOffSpeed with the throttle open
  float backing_for_ = 0;     // s of the current back-off still to go
  Controls applied_;
};

}  // namespace rl
