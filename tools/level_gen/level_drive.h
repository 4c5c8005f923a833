#pragma once
// Proof that a challenge level can be finished: loads the level scene and lets the autopilot
// drive the spawned vehicle (SceneLoader::active_car) from the spawn point through the start
// line, along every way-point and through the finish line until it rests, as a player coming
// from the main menu would run it (the scene is opened as the run's first scene, which sets the
// level number and makes the database object). A run passes when the vehicle crossed the finish
// line once, stayed upright (kUprightLimit), took no damage, was never recovered, came to rest,
// the level flow showed its success panel (the fully-completed one on the last level) and the
// next level was unlocked.
//
// The engine must have its components registered and a preference store installed; the scene
// comes from the engine's scenes folder or from a document registered under the level's name.
// The autopilot is added to the engine for the run and stays there (it lets go of the input
// source when the engine goes). Frames are `frame` seconds of game time each. Main thread.

#include <string>
#include <vector>

#include "core/vector.h"
#include "platform/engine/engine.h"

namespace rl::levels {

struct LevelDrive {
  std::string failure;         // empty when the level was finished cleanly
  double load_ms = 0;          // wall time of the scene load
  float game_seconds = 0;      // from the load until the vehicle rested (or the run stopped)
  float lowest_up = 1;         // smallest y of the vehicle's up vector seen
  float highest = 0;           // m, highest the vehicle's root went
  int waypoints = 0;           // way-points of the course
  int reached = 0;             // way-points the autopilot got past
  bool finished = false;       // crossed the finish line
  bool success_shown = false;  // the level flow showed its success (or fully-completed) panel
  int finish_lines = 0;        // "Car Finish" log lines
  int unlocked = 0;            // the database's highest unlocked level afterwards
  int damage = 0;              // the level flow's damage tally at the end
  int recoveries = 0;          // times the vehicle was put back on the course
  // Every damaging knock of the run: where the vehicle was, how fast it went (m/s along its
  // forward, before the knock) and the damage.
  struct Hit {
    Vector3 at;
    float speed = 0;
    int damage = 0;
  };
  std::vector<Hit> hits;
  std::vector<float> waypoint_speeds;  // m/s as each way-point was reached, in order
  bool ok() const { return failure.empty(); }
};

inline constexpr float kUprightLimit = 0.5f;  // up.y below this counts as rolled over

// Game seconds a careful run may take: the longest levels (over 900 m, ten pieces at their
// paces) take the careful autopilot about 175 s.
inline constexpr float kCarefulSeconds = 240;
LevelDrive DriveLevel(Engine& engine, int level, float max_seconds = kCarefulSeconds,
                      float frame = 0.02f);

// The same level driven by the reckless autopilot (Autopilot::reckless: full throttle, steering
// only to follow the way-points) until it rests past the finish, gets round every way-point
// without crossing the finish line, rolls over, gives up or runs out of time. Nothing is required
// of it: the run reports what it cost (damage, recoveries, whether it finished) and `failure` says
// only why it stopped early ("" when it finished). With `until_waypoint` >= 0 the run ends once the
// autopilot has got past that way-point (a run that got there counts as finished), which times one
// stretch of the course.
// `driver` says which careless driver it is (Autopilot::recklessThrottle and recklessLine).
struct CarelessDriver {
  float throttle = 1;
  float line = 0;  // m right of the course
};
LevelDrive DriveLevelRecklessly(Engine& engine, int level, float max_seconds = 90,
                                float frame = 0.02f, int until_waypoint = -1,
                                CarelessDriver driver = {});
// The careless drivers a level's careless cost is the mean of: flat out on the course, and a
// little less throttle a metre either side of it. Which one meets a fence leaf square and which
// one clips it or is thrown past it differs from run to run; their mean varies far less from
// level to level than one run does.
inline constexpr CarelessDriver kCarelessDrivers[] = {{1, 0}, {0.85f, -1}, {0.85f, 1}};

// The same proof for a racecourse or a free-drive map (race_scene.h), opened by name. A
// racecourse passes when the vehicle finished upright without a recovery, came to rest, the
// finish panel showed and the run's time (`run_seconds`) lies within the slowest paying band
// (`slowest_band`); a free-drive map, which has no finish, when the autopilot got round every
// way-point of the tour upright without a recovery.
struct MapDrive : LevelDrive {
  int run_seconds = 0;
  int slowest_band = 0;
};
MapDrive DriveMap(Engine& engine, const std::string& scene, float max_seconds = 400,
                  float frame = 0.02f);

// The same proof for a mission map or a bonus level (mission_scene.h), opened by name in mission
// mode and driven by the autopilot's tow mode (TowPilot). A mission map passes when every
// mission succeeded, the result panel showed them all and the coins of every mission were
// booked; a bonus level when its trailer reached the goal with the whole load, the success
// caption showed and its reward was booked, once. `reckless` tows as a careless player would
// instead; the run then reports what it lost (`lost`) and passes when that was cargo.
struct MissionDrive : LevelDrive {
  int missions = 0;   // missions (trailers) of the scene
  int succeeded = 0;  // missions that reached their goal
  int lost = 0;       // missions that failed (cargo on the ground)
  int couplings = 0;  // trailers the pilot coupled
  int coins = 0;      // balance change over the run
  int expected_coins = 0;
};
MissionDrive DriveMissions(Engine& engine, const std::string& scene, bool reckless = false,
                           float max_seconds = 900, float frame = 0.02f);

// Whether a run of consecutive levels gets harder, from per level its pieces (obstacles and
// climbs) and the careless damage (the mean over kCarelessDrivers). Per kTrendBand levels both
// averages rise from each band to the next; the kTrendWindow-level moving average of pieces never
// falls from one level to the next (the generator counts them); that of damage, which still
// depends on how each knock lands (a vehicle thrown wide in a bend misses a fence, or is
// recovered past it), stands at every level above the one kTrendLag levels before (it does at
// 25 too, by a few points only), and how often it falls from one level to the next is only
// counted.
inline constexpr int kTrendBand = 50;
inline constexpr int kTrendWindow = 25;
inline constexpr int kTrendLag = 50;
struct DifficultyTrend {
  std::vector<double> band_pieces, band_damage;  // averages per band
  std::vector<double> pieces, damage;            // moving averages, window i from level i
  int pieces_falls = 0;                          // steps where the pieces' average falls
  int damage_falls = 0;                          // steps where the damage average falls
  std::vector<int> damage_lagging;               // windows not above the one kTrendLag before
  bool bands_rise = true;
  bool holds() const { return bands_rise && pieces_falls == 0 && damage_lagging.empty(); }
};
DifficultyTrend MeasureTrend(const std::vector<int>& pieces, const std::vector<int>& damage);

}  // namespace rl::levels
