#pragma once
// The autopilot's tow mode, for the mission maps and bonus levels: mission by mission, in the
// order of the scene's routes (objects tagged "TowRoute", by name, each with the MissionKit of
// its mission), it drives the approach forward past the trailer and out in front of its drawbar,
// stops lined up, reverses the hitch pin onto the coupling zone (aiming a little ahead of the
// drawbar along the trailer's axis, so vehicle and trailer come into line), and once coupled tows
// along the route into the goal, gently: towCruise on the straights, towCorner in bends, speeding
// up by at most kGentleAccel and slowing on the engine rather than the brakes. A mission whose
// trailer has succeeded or failed is done; a reverse that misses is tried again from the approach's
// end, up to kTries times. On a bonus level (GUIBonusLevel) the run's success or failure ends the
// mission.
//
// reckless instead tows flat out and swerves hard every swervePeriod seconds: the run a careless
// player drives, which loses cargo.
//
// It feeds the same input path as Autopilot (keyboard axes and the space bar, desktop platform).
// When every mission is done it lets go, logs "TowPilot: missions done" and asks the
// application to quit (quitWhenDone). Without progress for stuckSeconds it logs an error and
// quits too. Engine system; main thread.

#include <string>
#include <vector>

#include "app/steering.h"
#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/engine_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"

namespace rl {

class CarController;
class Dorse;
class Engine;

class TowPilot final : public EngineSystem {
 public:
  static constexpr const char* kRouteTag = "TowRoute";
  static constexpr int kTries = 4;
  static constexpr float kGentleAccel = 1.2f;  // m/s², most the careful tow speeds up by

  float approachSpeed = 8;    // m/s
  float towCruise = 6.5f;     // m/s
  float towCorner = 4;        // m/s
  float reverseSpeed = 1.3f;  // m/s
  float stuckSeconds = 60;
  float swervePeriod = 1.4f;  // s, reckless only
  bool reckless = false;
  bool quitWhenDone = true;

  explicit TowPilot(Engine& engine);
  ~TowPilot() override;
  TowPilot(const TowPilot&) = delete;
  TowPilot& operator=(const TowPilot&) = delete;

  void AfterLateUpdate() override;

  bool done() const { return done_; }
  bool failed() const { return failed_; }
  int missions() const { return static_cast<int>(routes_.size()); }
  int mission() const { return current_; }  // index of the mission in hand
  int couplings() const { return couplings_; }

 private:
  enum class Phase { kApproach, kStop, kReverse, kTow };
  struct Route {
    int id = 0;
    std::vector<Vector3> approach, tow;
  };
  using Controls = steering::Controls;
  CarController* Vehicle();
  void Collect();
  Dorse* TrailerOf(int id) const;
  GameObject* Pin() const;
  // Steers toward points[index], stepping past those within reach; false once past the last.
  bool Follow(const CarController& car, const std::vector<Vector3>& points, size_t& index,
              float cruise, float corner, float reach, Controls& c) const;
  void Speed(const CarController& car, float wanted, Controls& c) const;
  void Apply(const Controls& c);
  void Finish(const std::string& line, bool error);
  void Next();

  Engine& engine_;
  ScriptedInput input_;
  Handle<CarController> vehicle_;
  std::vector<Route> routes_;
  bool collected_ = false;
  int current_ = 0;
  Phase phase_ = Phase::kApproach;
  size_t point_ = 0;
  int tries_ = 0;
  int couplings_ = 0;
  float phase_time_ = 0;
  float since_progress_ = 0;
  float time_ = 0;
  float last_speed_ = 0;
  bool done_ = false;
  bool failed_ = false;
  Controls applied_;
};

}  // namespace rl
