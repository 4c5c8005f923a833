/*
 * Plays generated scenes in a real engine with an autopilot at the wheel and turns what happened
 * into a result whose failure text is empty on success. DriveLevel, DriveLevelRecklessly and
 * DriveMap share one frame loop, Drive, and differ in the stop test they hand it and in the checks
 * they make afterwards. DriveMissions has a loop of its own, because it uses the tow pilot and
 * counts missions and coins. In all four the scene is opened first, one frame is run, the vehicle
 * is looked up, and the scene's objects are read for the verdict once the loop has ended.
 * MeasureTrend needs no engine: it takes per-level piece and damage numbers and works out whether
 * difficulty rises.
 */
#include "level_gen/level_drive.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/autopilot.h"
#include "app/game_app.h"
#include "app/tow_pilot.h"
#include "core/log.h"
#include "core/mathf.h"
#include "garage/game_db.h"
#include "level_gen/level_scene.h"
#include "levels/dorse.h"
#include "levels/gui_bonus_level.h"
#include "levels/gui_level_manager.h"
#include "levels/mission_gui.h"
#include "levels/racecourse_mode.h"
#include "levels/scene_loader.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_damage.h"
#include "vehicle/vehicle_recovery.h"

namespace rl::levels {

namespace {

// What every drive does: opens `scene` as a run's first scene, lets the autopilot drive the
// spawned vehicle until it rests, rolls over, is gone, `stop` says so or the time is up, and
// fills the fields every drive shares. A run that cannot be driven (no scene, no vehicle) comes
// back with its failure set and no autopilot.
// Notes where each damaging knock happened, for as long as it lives.
class HitLog {
 public:
  // Both arguments are kept as references, so the handle and the vector must outlive this object.
  // The handle is read again at each knock, which lets the log notice when the vehicle has gone.
  HitLog(const Handle<CarController>& vehicle, std::vector<LevelDrive::Hit>& hits)
      : vehicle_(vehicle), hits_(hits) {
    CarDamage::_OnDamage.Add(this, &HitLog::CarDamage__OnDamage);
  }
  // The event holds this object's address, so the subscription has to end with the object;
  // otherwise the next knock would call into a dead one.
  ~HitLog() { CarDamage::_OnDamage.Remove(this, &HitLog::CarDamage__OnDamage); }
  // A copy would not be subscribed itself, yet its destructor would still unsubscribe, so copying
  // is ruled out.
  HitLog(const HitLog&) = delete;
  HitLog& operator=(const HitLog&) = delete;
  // The event hands over only the amount, so place and speed are read from the tracked vehicle at
  // the moment of the call. With the vehicle gone there is nothing to read and the knock is not
  // recorded.
  void CarDamage__OnDamage(float damage) {
    const CarController* car = vehicle_.get();
    if (!car) return;
    // Halves go to the even neighbour: 2.5 is stored as 2 and 3.5 as 4.
    hits_.push_back({car->transform().position(), car->velocity,
                     static_cast<int>(mathf::RoundHalfEven(damage))});
  }

 private:
  const Handle<CarController>& vehicle_;
  std::vector<LevelDrive::Hit>& hits_;
};

// What Drive hands back beside the run's numbers. A null pilot means the run never got going; the
// vehicle handle can be empty even after a run, when the vehicle was destroyed on the way; flow is
// null when the scene has no level flow object.
struct Driven {
  Autopilot* pilot = nullptr;
  Handle<CarController> vehicle;
  const GameObject* flow = nullptr;
};

// Runs the loop for the three autopilot drives. The caller owns the log capture and must create it
// before the call, since the load errors and the finish lines are both taken from it. The stop
// test is asked after each frame that leaves the vehicle alive and has not already ended the run
// by a roll. Callers must check the returned pilot before using it.
Driven Drive(Engine& engine, const std::string& scene, float max_seconds, float frame,
             const std::function<bool(const Autopilot&, const Driven&)>& stop,
             ScopedLogCapture& log, LevelDrive& run, bool reckless = false,
             CarelessDriver careless = {}) {
  Driven out;
  // The engine takes ownership; the raw pointer is only borrowed and is good as long as the engine
  // keeps the system.
  auto* pilot = engine.AddSystem(std::make_unique<Autopilot>(engine));
  pilot->quitWhenDone = false;
  pilot->reckless = reckless;
  pilot->recklessThrottle = careless.throttle;
  pilot->recklessLine = careless.line;
  const auto started = std::chrono::steady_clock::now();
  const bool loaded = GameApp::OpenFirstScene(engine, scene);
  run.load_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (!loaded) {
    run.failure = "scene " + scene + " did not load";
    // The captured log lines go into the failure text, so the reason for a failed load shows up in
    // the result itself.
    for (const std::string& line : log.sink().Lines()) run.failure += "; " + line;
    return out;
  }
  // The vehicle is looked up only after this first frame, which is also why the frame counter
  // below starts at 1.
  engine.Frame(frame);
  // Cars in garage mode are passed over. If several others exist, the last one found is driven.
  for (CarController* c : engine.FindObjectsOfType<CarController>())
    if (!c->garageMode) out.vehicle = c;
  if (!out.vehicle) {
    run.failure = "no vehicle was spawned";
    return out;
  }
  out.flow = GameObject::Find(kLevelFlow);
  // The time limit becomes a frame count: 240 s at 0.02 s gives 12000 frames. The frame length
  // must be above zero.
  const int limit = static_cast<int>(max_seconds / frame);
  // Created after the load and the first frame, so knocks before this point are not listed. It is
  // declared after the handle it refers to and therefore goes first when the function returns.
  const HitLog hits(out.vehicle, run.hits);
  int frames = 1;
  for (; frames < limit && !pilot->done() && out.vehicle; ++frames) {
    engine.Frame(frame);
    // The loop condition saw the vehicle before the frame; the frame itself may have destroyed it,
    // and the lines below dereference it.
    if (!out.vehicle) break;
    // A loop rather than a single test, because one frame can pass several way-points. With 3
    // speeds stored and the pilot now heading for way-point 5, the current speed is stored twice,
    // which keeps entry i matched to way-point i.
    while (static_cast<int>(run.waypoint_speeds.size()) < pilot->next_waypoint())
      run.waypoint_speeds.push_back(out.vehicle->velocity);
    const Transform& t = out.vehicle->transform();
    // The minimum is kept for the whole run, so a single frame below the limit counts as a roll
    // even if the vehicle rights itself. The limit of 0.5 corresponds to a tilt of 60 degrees from
    // upright.
    run.lowest_up = std::min(run.lowest_up, t.up().y);
    run.highest = std::max(run.highest, t.position().y);
    // A reckless run goes on after a roll: the recovery puts the vehicle back, at its price.
    if ((run.lowest_up < kUprightLimit && !reckless) || stop(*pilot, out)) break;
  }
  run.game_seconds = static_cast<float>(frames) * frame;
  run.finished = pilot->finished();
  run.waypoints = pilot->waypoint_count();
  run.reached = pilot->next_waypoint();
  run.finish_lines = log.sink().Count("Car Finish");
  if (out.flow)
    if (const auto* recovery = out.flow->GetComponent<VehicleRecovery>())
      run.recoveries = recovery->recoveries;
  // Set only here, at the end, so that both early returns above leave it null and the callers can
  // tell an undriven run by it.
  out.pilot = pilot;
  return out;
}

// The failures every drive shares, in their order; "" when none.
std::string SharedFailure(const Driven& d, const LevelDrive& run) {
  // Tested first: a vehicle that is gone explains the run's end better than the tilt it had
  // before.
  if (!d.vehicle) return "the vehicle was destroyed";
  if (run.lowest_up < kUprightLimit)
    return "rolled over at " + std::to_string(run.game_seconds) + " s, before way-point " +
           std::to_string(run.reached);
  return "";
}

std::string RecoveredFailure(const LevelDrive& run) {
  // A clean drive never strands the vehicle, so it must never be put back.
  return "the vehicle was recovered " + std::to_string(run.recoveries) + " times";
}

}  // namespace

LevelDrive DriveLevel(Engine& engine, int level, float max_seconds, float frame) {
  LevelDrive run;
  ScopedLogCapture log;
  // The stop test never fires, so the run ends by the autopilot being done, a roll, the loss of
  // the vehicle or the time limit.
  const Driven d = Drive(
      engine, SceneLoader::LevelSceneName(level), max_seconds, frame,
      [](const Autopilot&, const Driven&) { return false; }, log, run);
  if (!d.pilot) return run;
  if (d.flow)
    if (const auto* manager = d.flow->GetComponent<GUILevelManager>())
      run.damage = manager->level_damage;
  if (const GameObject* database = GameObject::Find("DATABASE"))
    if (auto* db = database->GetComponent<GameDB>()) run.unlocked = db->_GetMaxLevel_V2();
  // The last level shows a different panel from the others; the same name is used again in the
  // failure text.
  const char* panel = level == SceneLoader::MaxLevel ? "FullyCompleted" : "SuccessPanel";
  run.success_shown = GameObject::Find(panel) != nullptr;  // active objects only

  // Only the first check that fails is reported, so the order runs from causes to consequences: a
  // vehicle that rolled over would also miss the finish, the panel and the unlock.
  if (std::string shared = SharedFailure(d, run); !shared.empty()) {
    run.failure = std::move(shared);
  } else if (!run.finished) {
    run.failure = "did not reach the finish: way-point " + std::to_string(run.reached) + " of " +
                  std::to_string(run.waypoints) + " after " + std::to_string(run.game_seconds) +
                  " s";
  } else if (!d.pilot->done()) {
    run.failure = "did not come to rest after the finish";
  } else if (run.finish_lines != 1) {
    // Both no line and more than one are failures; the finish must be logged exactly once.
    run.failure = std::to_string(run.finish_lines) + " \"Car Finish\" lines";
  } else if (run.recoveries > 0) {
    run.failure = RecoveredFailure(run);
  } else if (run.damage > 0) {
    // Every obstacle is made to be taken clean at its pace.
    run.failure = "took " + std::to_string(run.damage) + " damage";
  } else if (!run.success_shown) {
    run.failure = std::string("the level flow did not show ") + panel;
  } else if (level < SceneLoader::MaxLevel && run.unlocked <= level) {
    // Finishing level 7 must leave the highest unlocked level at 8 or more. The last level is
    // exempt, having none after it.
    run.failure = "the next level was not unlocked";
  }
  return run;
}

LevelDrive DriveLevelRecklessly(Engine& engine, int level, float max_seconds, float frame,
                                int until_waypoint, CarelessDriver driver) {
  LevelDrive run;
  ScopedLogCapture log;
  const Driven d = Drive(
      engine, SceneLoader::LevelSceneName(level), max_seconds, frame,
      [until_waypoint](const Autopilot& pilot, const Driven&) {
        // Round the whole course without meeting the finish line (wide of it at full throttle):
        // the course is over, and what it would hit driving on is the world's wall, not the
        // level's pieces.
        const bool round = pilot.waypoint_count() > 0 &&
                           pilot.next_waypoint() >= pilot.waypoint_count() && !pilot.finished();
        // Being past way-point 3 means the next one is at least 4, hence the strict comparison. A
        // negative until_waypoint switches this half off and leaves only the full-round test.
        return (until_waypoint >= 0 && pilot.next_waypoint() > until_waypoint) || round;
      },
      log, run, true, driver);
  if (!d.pilot) return run;
  // For a partial run the finish line no longer matters: the flag is replaced by the same test
  // that stopped the loop.
  if (until_waypoint >= 0) run.finished = run.reached > until_waypoint;
  if (d.flow)
    if (const auto* manager = d.flow->GetComponent<GUILevelManager>())
      run.damage = manager->level_damage;
  // Damage, rolls and recoveries are reported but are not failures here. SharedFailure is not used
  // because it would reject a run for a roll that the vehicle recovered from.
  if (!d.vehicle) {
    run.failure = "the vehicle was destroyed";
  } else if (!run.finished) {
    run.failure = "did not reach the finish: way-point " + std::to_string(run.reached) + " of " +
                  std::to_string(run.waypoints);
  }
  return run;
}

MapDrive DriveMap(Engine& engine, const std::string& scene, float max_seconds, float frame) {
  MapDrive run;
  ScopedLogCapture log;
  // A null result marks a free-drive tour. That choice decides both when the loop stops and which
  // checks apply afterwards.
  const auto mode_of = [](const Driven& d) {
    return d.flow ? d.flow->GetComponent<RacecourseMode>() : nullptr;
  };
  // A tour has no finish: once round every way-point it is done.
  const Driven d = Drive(
      engine, scene, max_seconds, frame,
      [&](const Autopilot& pilot, const Driven& drive) {
        return !mode_of(drive) && pilot.waypoint_count() > 0 &&
               pilot.next_waypoint() >= pilot.waypoint_count();
      },
      log, run);
  if (!d.pilot) return run;
  const RacecourseMode* mode = mode_of(d);
  if (const RacecourseMode* m = mode) {
    run.damage = m->carDamage;
    run.run_seconds = m->bonusCount.load();
    run.slowest_band = m->limit_03;
  }
  run.success_shown = GameObject::Find("SuccessPanel") != nullptr;

  // Damage is recorded for maps but does not fail them. A racecourse may be up to two way-points
  // short at the finish: of 40, reaching 38 passes, while 37 is reported as a short cut.
  if (std::string shared = SharedFailure(d, run); !shared.empty()) {
    run.failure = std::move(shared);
  } else if (run.recoveries > 0) {
    run.failure = RecoveredFailure(run);
  } else if (!mode) {
    // A tour ends its checks here, since the ones below concern a finish line, a panel and a time
    // band that belong to a racecourse.
    if (run.reached < run.waypoints)
      run.failure = "did not get round the tour: way-point " + std::to_string(run.reached) +
                    " of " + std::to_string(run.waypoints);
  } else if (!run.finished) {
    run.failure = "did not reach the finish: way-point " + std::to_string(run.reached) + " of " +
                  std::to_string(run.waypoints);
  } else if (run.reached + 2 < run.waypoints) {
    // The finish line met before the course was driven: a short cut, not a finished course.
    run.failure = "crossed the finish after way-point " + std::to_string(run.reached) + " of " +
                  std::to_string(run.waypoints);
  } else if (!d.pilot->done()) {
    run.failure = "did not come to rest after the finish";
  } else if (run.finish_lines != 1) {
    run.failure = std::to_string(run.finish_lines) + " \"Car Finish\" lines";
  } else if (!run.success_shown) {
    run.failure = "the finish panel did not show";
  } else if (run.run_seconds > run.slowest_band) {
    // A time equal to the slowest band still passes.
    run.failure = "the run took " + std::to_string(run.run_seconds) +
                  " s, slower than the slowest paying band of " + std::to_string(run.slowest_band) +
                  " s";
  }
  return run;
}

MissionDrive DriveMissions(Engine& engine, const std::string& scene, bool reckless,
                           float max_seconds, float frame) {
  MissionDrive run;
  ScopedLogCapture log;
  auto* pilot = engine.AddSystem(std::make_unique<TowPilot>(engine));
  pilot->quitWhenDone = false;
  pilot->reckless = reckless;
  const auto started = std::chrono::steady_clock::now();
  const bool loaded = GameApp::OpenFirstScene(engine, scene);
  run.load_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (!loaded) {
    run.failure = "scene " + scene + " did not load";
    return run;
  }
  GameDB* db = GameDB::instance.get();
  // Read after the load but before the first frame, so the later difference covers only what was
  // booked during play.
  const int coins_before = db ? db->_GetCoin() : 0;
  engine.Frame(frame);
  Handle<CarController> vehicle;
  for (CarController* c : engine.FindObjectsOfType<CarController>())
    if (!c->garageMode) vehicle = c;
  if (!vehicle) {
    run.failure = "no vehicle was spawned";
    return run;
  }
  const GameObject* flow = GameObject::Find(kLevelFlow);
  // These two pointers tell the scene's kind: a mission map is judged through gui, a bonus level
  // through bonus. Either may be null, and the checks that depend on it are then skipped.
  const MissionGUI* gui = flow ? flow->GetComponent<MissionGUI>() : nullptr;
  const GUIBonusLevel* bonus = flow ? flow->GetComponent<GUIBonusLevel>() : nullptr;
  for (const Dorse* d : engine.FindObjectsOfType<Dorse>()) {
    ++run.missions;
    if (const MissionKit* kit = d->GetComponent<MissionKit>())
      run.expected_coins += kit->successCoin;
  }
  // On a bonus level the reward replaces the sum gathered from the kits; it is not added to it.
  if (bonus) run.expected_coins = bonus->addCoin;
  const int limit = static_cast<int>(max_seconds / frame);
  int frames = 1;
  for (; frames < limit && !pilot->done() && vehicle; ++frames) {
    engine.Frame(frame);
    if (!vehicle) break;
    run.lowest_up = std::min(run.lowest_up, vehicle->transform().up().y);
    // Unlike in Drive, a roll ends the run for a reckless pilot too.
    if (run.lowest_up < kUprightLimit) break;
    // A reckless tow has shown what it needs to at the first loss, so there is no point in playing
    // on.
    if (reckless && ((gui && gui->errorCount > 0) || (bonus && bonus->gameover))) break;
  }
  run.game_seconds = static_cast<float>(frames) * frame;
  run.couplings = pilot->couplings();
  for (const Dorse* d : engine.FindObjectsOfType<Dorse>()) {
    run.succeeded += d->onOff ? 1 : 0;
    run.lost += d->errorMission ? 1 : 0;
  }
  // For a bonus level the counts from the trailers are overwritten by the level's own outcome, so
  // each becomes 0 or 1.
  if (bonus) {
    run.succeeded = bonus->endBonus ? 1 : 0;
    run.lost = bonus->gameover ? 1 : 0;
  }
  if (db) run.coins = db->_GetCoin() - coins_before;
  if (flow)
    if (const auto* recovery = flow->GetComponent<VehicleRecovery>())
      run.recoveries = recovery->recoveries;
  // The pilot's mission index starts at zero, so one is added for the message.
  const std::string where = " (mission " + std::to_string(pilot->mission() + 1) + " of " +
                            std::to_string(run.missions) + ", " + std::to_string(run.game_seconds) +
                            " s)";
  if (!vehicle) {
    run.failure = "the vehicle was destroyed";
  } else if (run.lowest_up < kUprightLimit) {
    run.failure = "rolled over" + where;
  } else if (reckless) {
    // The verdict is turned round for a reckless tow: losing something is the pass. This branch
    // comes before the pilot's own state is checked, because the loop stops at the first loss,
    // usually with the pilot not done.
    if (run.lost == 0) run.failure = "a reckless tow kept all its cargo" + where;
  } else if (!pilot->done() || pilot->failed()) {
    run.failure = "the tow pilot did not finish" + where;
    // Only lines that begin with the pilot's tag are added; searching backwards from position 0
    // can match nowhere but at the start.
    for (const std::string& line : log.sink().Lines())
      if (line.rfind("TowPilot", 0) == 0) run.failure += "; " + line;
  } else if (run.lost > 0) {
    run.failure = std::to_string(run.lost) + " missions lost their cargo" + where;
  } else if (run.succeeded != (bonus ? 1 : run.missions)) {
    run.failure = std::to_string(run.succeeded) + " missions succeeded" + where;
  } else if (gui && (!gui->endgame || gui->successCount != run.missions)) {
    run.failure = "the result panel did not count every mission";
  } else if (run.recoveries > 0) {
    run.failure = RecoveredFailure(run);
  } else if (db && run.coins != run.expected_coins) {
    // Reached only when the database exists. Booking too much fails just as booking too little
    // does, so a reward paid twice is caught.
    run.failure =
        "booked " + std::to_string(run.coins) + " coins, not " + std::to_string(run.expected_coins);
  }
  // Must stay after the checks, because it is derived from the failure text. Here the flag means
  // that the run passed, not that a finish line was crossed.
  run.finished = run.ok();
  return run;
}

DifficultyTrend MeasureTrend(const std::vector<int>& pieces, const std::vector<int>& damage) {
  DifficultyTrend t;
  // If the lists differ in length, the surplus of the longer one is ignored.
  const size_t n = std::min(pieces.size(), damage.size());
  // Averages the half-open range from..to and gives 0 for an empty one instead of dividing by
  // zero.
  const auto mean = [](const std::vector<int>& v, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += v[i];
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
  };
  // The last band may be short and is still compared: 120 levels give bands of 50, 50 and 20. An
  // average that merely equals the previous band's counts as not rising.
  for (size_t from = 0; from < n; from += kTrendBand) {
    const size_t to = std::min(from + kTrendBand, n);
    t.band_pieces.push_back(mean(pieces, from, to));
    t.band_damage.push_back(mean(damage, from, to));
    const size_t b = t.band_pieces.size() - 1;
    if (b > 0 &&
        (t.band_pieces[b] <= t.band_pieces[b - 1] || t.band_damage[b] <= t.band_damage[b - 1]))
      t.bands_rise = false;
  }
  // Windows overlap and move on by one level, so 120 levels give 96 of them. Fewer than 25 levels
  // give none, and the checks below then find nothing to object to.
  for (size_t from = 0; from + kTrendWindow <= n; ++from) {
    t.pieces.push_back(mean(pieces, from, from + kTrendWindow));
    t.damage.push_back(mean(damage, from, from + kTrendWindow));
  }
  for (size_t i = 1; i < t.damage.size(); ++i) {
    // Only a strict drop counts as a fall; equal neighbours are fine.
    t.pieces_falls += t.pieces[i] < t.pieces[i - 1] ? 1 : 0;
    t.damage_falls += t.damage[i] < t.damage[i - 1] ? 1 : 0;
    // The index test comes first, as the subtraction would wrap round below 50. The first
    // comparison is window 50 against window 0, which takes at least 75 levels. Here a tie does
    // count against the trend.
    if (i >= static_cast<size_t>(kTrendLag) && t.damage[i] <= t.damage[i - kTrendLag])
      t.damage_lagging.push_back(static_cast<int>(i));
  }
  return t;
}

}  // namespace rl::levels
