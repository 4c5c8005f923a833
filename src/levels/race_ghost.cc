/*
 * Keeps one step counter, steps_, that drives both recording and playback: FixedUpdate samples the
 * player into run_ and places the ghost from best_ at the same step. Start must fill in run_'s
 * scene, vehicle and step length before the best track is loaded, since they select it. The event
 * handlers move the run through started, paused and finished, collect split times and penalties,
 * and at the finish decide whether run_ is saved. Penalties go into a separate sum that enters the
 * times but not the step counter.
 */
#include "levels/race_ghost.h"

#include <cmath>

#include "core/log.h"
#include "levels/finish_dedect.h"
#include "levels/race_checkpoint.h"
#include "levels/racecourse_mode.h"
#include "levels/scene_loader.h"
#include "levels/start_dedect.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"
#include "platform/ui/localization.h"
#include "vehicle/car_controller.h"
#include "vehicle/vehicle_recovery.h"

namespace rl {
namespace {

// The object tree of a template entry with only what shows: transforms and mesh renderers.
Json Picture(const Json& entry) {
  // Optional keys are copied only when present, while components and children are always written,
  // even if empty. Children are filtered the same way, recursively.
  Json out = Json::object();
  for (const char* key : {"name", "position", "rotation", "scale", "active"})
    if (entry.contains(key)) out[key] = entry[key];
  Json components = Json::array();
  if (const auto it = entry.find("components"); it != entry.end() && it->is_array())
    for (const Json& c : *it)
      if (c.is_object() && c.value("type", "") == "MeshRenderer") components.push_back(c);
  out["components"] = std::move(components);
  Json children = Json::array();
  if (const auto it = entry.find("children"); it != entry.end() && it->is_array())
    for (const Json& child : *it)
      if (child.is_object()) children.push_back(Picture(child));
  out["children"] = std::move(children);
  return out;
}

}  // namespace

// Stores a stripped copy of the template under its own "GHOSTS/" path and instantiates that, so
// the vehicle's other components are never created for the ghost. The first object of the template
// is taken as the vehicle, so it must have one.
GameObject* RaceGhost::BuildGhost(Engine& engine, const std::string& vehicle, float alpha) {
  std::string error;
  const Json* doc = engine.templates().Get("CARS/" + vehicle, &error);
  if (!doc) {
    Log::Warning("No ghost: " + error);
    return nullptr;
  }
  const std::string path = "GHOSTS/" + vehicle;
  engine.templates().Put(path, {{"objects", Json::array({Picture((*doc)["objects"][0])})}});
  GameObject* ghost = engine.Instantiate(path);
  if (!ghost) return nullptr;
  ghost->set_name("Ghost");
  ghost->set_visual_only(true);
  for (MeshRenderer* r : ghost->GetComponentsInChildren<MeshRenderer>(true)) {
    r->castShadows = false;
    for (Material& m : r->materials) {
      Color c = m.color();
      c.a = alpha;
      m.set_color(c);
    }
  }
  return ghost;
}

void RaceGhost::Start() {
  Engine* engine = Engine::Current();
  if (!engine) return;
  run_.game_version = Application::version();
  run_.scene = engine->scenes().active().name;
  run_.vehicle = SceneLoader::active_car.get();
  run_.fixed_step = engine->time().fixed_delta;
  best_ =
      GhostTrack::LoadBest(engine->settings().data_dir, run_.scene, run_.vehicle, run_.fixed_step);
  if (best_) {
    ghost_ = BuildGhost(*engine, run_.vehicle, ghostAlpha);
    // steps_ is still 0 here, which puts the ghost at the first pose of the best run.
    PlaceGhost();
  }
  if (UILabel* label = splitLB.get()) label->text.clear();
}

void RaceGhost::OnEnable() {
  StartDedect::_OnStartLine.Add(this, &RaceGhost::StartDedect__OnStartLine);
  RaceCheckpoint::_OnCheckpoint.Add(this, &RaceGhost::RaceCheckpoint__OnCheckpoint);
  FinishDedect::_OnFinishLine.Add(this, &RaceGhost::FinishDedect__OnFinishLine);
  RacecourseMode::_OnPause.Add(this, &RaceGhost::RacecourseMode__OnPause);
  RacecourseMode::_OnContunie.Add(this, &RaceGhost::RacecourseMode__OnContunie);
  VehicleRecovery::_OnRecover.Add(this, &RaceGhost::VehicleRecovery__OnRecover);
}

// Mirrors OnEnable line by line; a handler added there needs its removal here.
void RaceGhost::OnDisable() {
  StartDedect::_OnStartLine.Remove(this, &RaceGhost::StartDedect__OnStartLine);
  RaceCheckpoint::_OnCheckpoint.Remove(this, &RaceGhost::RaceCheckpoint__OnCheckpoint);
  FinishDedect::_OnFinishLine.Remove(this, &RaceGhost::FinishDedect__OnFinishLine);
  RacecourseMode::_OnPause.Remove(this, &RaceGhost::RacecourseMode__OnPause);
  RacecourseMode::_OnContunie.Remove(this, &RaceGhost::RacecourseMode__OnContunie);
  VehicleRecovery::_OnRecover.Remove(this, &RaceGhost::VehicleRecovery__OnRecover);
}

// Computed from the step count, not summed up step by step, so rounding does not build up. 500
// steps of 0.02 s give 10000 ms; a 5 s recovery makes it 15000.
std::int64_t RaceGhost::RunMs() const {
  return std::llround(static_cast<double>(steps_) * run_.fixed_step * 1000.0) + penalty_ms_;
}

void RaceGhost::FixedUpdate() {
  // Searched again on later steps for as long as the handle is empty. There is no break, so with
  // several cars out of garage mode the last one found is kept.
  if (!player_.get()) {
    if (Engine* engine = Engine::Current())
      for (CarController* car : engine->FindObjectsOfType<CarController>())
        if (!car->garageMode) player_ = car->gameObject();
  }
  if (running()) {
    // Sampled before the counter moves, so the first pose belongs to step 0; with 5 steps per
    // sample the next are due at steps 5 and 10. Once kMaxSamples is reached, recording stops but
    // the clock goes on.
    if (steps_ % run_.steps_per_sample == 0 && run_.poses.size() < GhostTrack::kMaxSamples)
      if (const GameObject* player = player_.get())
        run_.poses.push_back({player->transform().position(), player->transform().rotation()});
    ++steps_;
  }
  PlaceGhost();
}

void RaceGhost::PlaceGhost() {
  GameObject* ghost = ghost_.get();
  if (!ghost || !best_) return;
  const GhostPose pose = best_->PoseAt(static_cast<double>(steps_));
  ghost->transform().set_position(pose.position);
  ghost->transform().set_rotation(pose.rotation);
}

void RaceGhost::Update() {
  // The negative value means no deadline, which keeps a lasting text from being cleared.
  if (split_until_ >= 0 && Time::timeAsDouble() >= split_until_) {
    split_until_ = -1;
    if (UILabel* label = splitLB.get()) label->text.clear();
  }
}

// The difference is this run minus the best, so a positive value means slower: 61500 against 60000
// ms gives 1.5 s. A localized text without "{0}" is shown without the number.
void RaceGhost::ShowSplit(std::int64_t run_ms, std::int64_t best_ms, bool for_good) {
  UILabel* label = splitLB.get();
  if (!label) return;
  std::string text = Localization::Get("RACE_SPLIT");
  const std::string value = GhostTrack::SplitText(static_cast<double>(run_ms - best_ms) / 1000.0,
                                                  Localization::Get("DECIMAL_SEPARATOR"));
  if (const size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
  label->text = text;
  // Replaces an earlier deadline; for the finish it cancels one still pending from the last
  // checkpoint, which would otherwise wipe the final split.
  split_until_ = for_good ? -1 : Time::timeAsDouble() + splitSeconds;
}

void RaceGhost::StartDedect__OnStartLine() {
  // Crossing the line again changes nothing, so the clock is not restarted.
  if (started_ || finished_) return;
  started_ = true;
}

void RaceGhost::RaceCheckpoint__OnCheckpoint(int index) {
  if (!started_ || finished_ || index < 1) return;
  const std::int64_t ms = RunMs();
  // Checkpoints pass in order, so the list is this run's times from the first arch on.
  if (run_.splits_ms.size() + 1 != static_cast<size_t>(index)) return;
  run_.splits_ms.push_back(ms);
  // Arches count from 1 and the list from 0, so arch 3 is compared with entry 2. A best run with
  // fewer splits shows nothing for the extra arches.
  if (best_ && static_cast<size_t>(index) <= best_->splits_ms.size())
    ShowSplit(ms, best_->splits_ms[static_cast<size_t>(index) - 1], false);
}

void RaceGhost::FinishDedect__OnFinishLine() {
  if (finished_) return;
  // Set before the started_ test, so a finish without a start also closes the run: a later start
  // line is then ignored.
  finished_ = true;
  if (!started_) return;
  run_.finish_ms = RunMs();
  // Shown before the comparison, so a slower run sees its split too; an equal time keeps the old
  // best.
  if (best_) ShowSplit(run_.finish_ms, best_->finish_ms, true);
  if (best_ && run_.finish_ms >= best_->finish_ms) return;
  Engine* engine = Engine::Current();
  // A track without poses has nothing to replay, so it is not saved.
  if (!engine || run_.poses.empty()) return;
  const std::filesystem::path file =
      GhostTrack::FileFor(engine->settings().data_dir, run_.scene, run_.vehicle);
  std::string error;
  if (file.empty()) {
    Log::Warning("Ghost not saved: no file name for " + run_.scene + " and " + run_.vehicle);
  } else if (run_.Save(file, &error)) {
    Log::Info("Ghost saved: " + file.string());
  } else {
    Log::Warning("Ghost not saved: " + error);
  }
}

void RaceGhost::RacecourseMode__OnPause() {
  paused_ = true;
}

void RaceGhost::RacecourseMode__OnContunie() {
  paused_ = false;
}

void RaceGhost::VehicleRecovery__OnRecover(int seconds) {
  // Recoveries before the start, during a pause or after the finish cost nothing. Widening to 64
  // bits before multiplying keeps the product from overflowing an int.
  if (running() && seconds > 0) penalty_ms_ += std::int64_t{seconds} * 1000;
}

}  // namespace rl
