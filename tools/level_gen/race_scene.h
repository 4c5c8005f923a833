#pragma once
// The four forest racecourses ("Terrain_Real_Racecourse", "_2", "_3", "_4") and the two
// free-drive maps ("FreeDrive_1", "FreeDrive_2"), made from the shared scene pieces
// (level_pieces.h), each a function of its number alone.
//
// A racecourse is a point-to-point forest course of 1.5 to 4 km round a wobbling loop: a valley
// floor for the driving line, banked bends, crests, water splashes (a dip with a water surface),
// a checkpoint arch every few hundred metres, the start line 10 m past the spawn point and the
// finish line 25 m before the course ends. The arches must be passed in order: the start line
// arms the first (StartDedect.next), each arms the next and the last arms the finish line; all
// start disabled (RaceCheckpoint). Its flow object "LevelFlow" carries LevelCarLoader,
// RacecourseMode (scoreType by map, the time bands below), RaceGhost (the best run's ghost and
// the splits on "UI Root/Split") and VehicleRecovery (a recovery costs kRecoverySeconds
// seconds). The time bands come from the course's length: a run averaging kBandSpeeds[0] m/s
// beats the first, the careful autopilot (cruising at 14 m/s, slowing for bends) stays well
// inside the third.
//
// A free-drive map is at least 1 km on a side: a loop of track through hills, a river the track
// fords twice, gates and log piles to play on, no timer. Its flow is GUILevelManager, for the
// pause panel, with recoveries free. The way-points round the loop let the autopilot prove it.
//
// Both are dressed as a forest (Dressing): trees, bushes and rocks off the driving line, the
// river's banks and the log piles, and trees on to the horizon.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level_gen/level_recipe.h"

namespace rl::levels {

inline constexpr int kRacecourses = 4;
inline constexpr int kFreeDriveMaps = 2;
inline constexpr int kRecoverySeconds = 10;
inline constexpr float kBandSpeeds[3] = {17, 13, 8};  // m/s averaged over the course

struct WaterSplash {
  Vector2 centre;
  float heading = 0;  // of the course through it
  float length = 0;   // m along the course
  float width = 0;    // m across
  float surface = 0;  // m, height of the water
};

struct RaceRecipe {
  std::string scene;
  bool timed = true;  // racecourse; false: free drive
  int scoreType = 0;
  LevelRecipe course;  // spawn, lines, way-points, path and ground
  float pathBank = 0;
  std::vector<Vector2> checkpoints;  // arches, in driving order
  std::vector<float> checkpointHeadings;
  std::vector<WaterSplash> splashes;
  std::vector<Vector2> logPiles;  // free drive
  // Free drive's river and hills.
  float riverX = 0, riverDepth = 0;
  int hills = 0;
  float hillHeight = 0, hillRadius = 0;
  int limits[3] = {0, 0, 0};  // s
  int bonuses[3] = {3000, 2000, 1000};
};

// Scene names.
std::string RacecourseSceneName(int map);  // 1..4
std::string FreeDriveSceneName(int map);   // 1..2

RaceRecipe MakeRacecourseRecipe(int map);
RaceRecipe MakeFreeDriveRecipe(int map);
nlohmann::json BuildRaceScene(const RaceRecipe& recipe);

// Writes the six scenes into `folder`; false with *error set on the first failure.
bool WriteRaceScenes(const std::filesystem::path& folder, std::string* error);

}  // namespace rl::levels
