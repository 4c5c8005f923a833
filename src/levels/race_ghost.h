#pragma once
// The ghost of the personal best on a racecourse, on the map's flow object beside
// RacecourseMode: it records the player's run as a GhostTrack, drives the best run kept for this
// map and vehicle as a translucent copy of the vehicle, shows the split at each checkpoint and
// at the finish against the best, and keeps a faster finished run as the new best.
//
// The run's clock, in fixed steps: it starts at the start line, stands still while paused
// (RacecourseMode._OnPause/_OnContunie) and stops at the finish; each recovery adds its cost in
// seconds (VehicleRecovery._OnRecover), as on the racecourse's own clock. The ghost waits at its
// start pose until the player crosses the start line, then runs on the same clock, so both
// pause together and a recovery does not move the ghost.
//
// Start (once): the best from GhostTrack::LoadBest (SceneLoader.active_car on this scene); if
// there is one, "Ghost": a copy of the vehicle template "CARS/<name>" with only its objects and
// mesh renderers (no body, collider, wheel or behaviour), every material at `ghostAlpha`, no
// shadows, marked visual only so it stays out of the state hash. The player's vehicle is the
// scene's CarController not in garage mode, found at the first fixed step that has one.
//
// Splits: `splitLB` shows RACE_SPLIT with GhostTrack::SplitText of (this run − the best) at
// the same checkpoint, for `splitSeconds`, and the finish's for good; with no best it shows
// nothing. The label's object is never switched, only its text, so a run hashes the same with
// or without a ghost.
//
// Finish after the start line: when there is no best, or this run's time is lower, the track is
// written to GhostTrack::FileFor (crash-safe) and the log says "Ghost saved: <file>"; a run that
// is not faster leaves the best alone. A finish without the start line is not a run.

#include <memory>
#include <optional>
#include <string>

#include "core/handle.h"
#include "levels/ghost_track.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class Engine;

class RaceGhost : public Behaviour {
 public:
  RL_COMPONENT(RaceGhost)

  Handle<UILabel> splitLB;
  float ghostAlpha = 0.35f;
  float splitSeconds = 5;  // s of game time a checkpoint's split stays up

  void StartDedect__OnStartLine();
  void RaceCheckpoint__OnCheckpoint(int index);
  void FinishDedect__OnFinishLine();
  void RacecourseMode__OnPause();
  void RacecourseMode__OnContunie();
  void VehicleRecovery__OnRecover(int seconds);

  // The run's clock in ms: fixed steps run plus recovery seconds.
  std::int64_t RunMs() const;
  const GhostTrack& run() const { return run_; }
  const std::optional<GhostTrack>& best() const { return best_; }
  GameObject* ghost() const { return ghost_.get(); }

  // The translucent, visual-only copy of the vehicle template; nullptr (logged) when the
  // template cannot be had.
  static GameObject* BuildGhost(Engine& engine, const std::string& vehicle, float alpha);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Update() override;

  static void Reflect(TypeBuilder<RaceGhost>& t) {
    t.Field("splitLB", &RaceGhost::splitLB)
        .Field("ghostAlpha", &RaceGhost::ghostAlpha)
        .Field("splitSeconds", &RaceGhost::splitSeconds, "s");
  }

 private:
  void ShowSplit(std::int64_t run_ms, std::int64_t best_ms, bool for_good);
  void PlaceGhost();
  bool running() const { return started_ && !paused_ && !finished_; }

  GhostTrack run_;
  std::optional<GhostTrack> best_;
  Handle<GameObject> ghost_;
  Handle<GameObject> player_;
  std::int64_t steps_ = 0;  // fixed steps of the run's clock
  std::int64_t penalty_ms_ = 0;
  double split_until_ = -1;  // game time the split comes down; < 0: stays
  bool started_ = false, paused_ = false, finished_ = false;
};

}  // namespace rl
