#pragma once
// The cargo mission maps ("LandSpace_01" farm tracks, "LandSpace_02" a quarry, "LandSpace_03" a
// mountain pass) and the bonus levels ("BonusLevel_01" barrels, "BonusLevel_02" logs,
// "BonusLevel_03" a tall crate stack), made from the shared scene pieces (level_pieces.h), each
// a function of its number alone.
//
// A map is one winding track through a valley. Along it, in driving order, stand the missions:
// a trailer parked on the track facing the way on, its cargo loose on the bed, and its goal
// further on, where the track has been rough (bumps) and has bent. Later missions tow further,
// over rougher ground, with more cargo. The trailers and goals stand on level floor, with no
// bumps within kClearAround metres. A bonus level is the same with one trailer whose load stays
// kinematic until it is coupled, and a goal tagged "EndBonusPoint". Props dress the land (the
// quarry map as a quarry, the rest as forest), off the track and clear of trailers and goals.
//
// Each mission leaves the route the autopilot's tow mode (TowPilot) follows, in "Routes": an
// object per mission with its MissionKit, children "Approach/Pnn" (driven forward: past the
// trailer and out in front of its drawbar, lined up with it) and "Tow/Pnn" (from the trailer to
// the middle of its goal).

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "level_gen/level_recipe.h"

namespace rl::levels {

inline constexpr int kMissionMaps = 3;
inline constexpr int kBonusLevels = 3;
inline constexpr float kClearAround = 30;  // m of level floor round trailers and goals

enum class CargoKind { kCrates, kBarrels, kLogs, kCrateStack };

struct MissionPlan {
  Vector2 trailer;    // ground point under the drawbar eye
  float heading = 0;  // the trailer's facing, degrees about +Y
  Vector2 goal;       // centre of the goal zone
  float goalHeading = 0;
  int coins = 0;
  CargoKind cargo = CargoKind::kCrates;
  int items = 2;
  std::vector<Vector2> approach;  // forward, ending lined up in front of the drawbar
  std::vector<Vector2> tow;       // from the trailer to the goal's centre
};

struct MissionRecipe {
  std::string scene;
  bool bonus = false;
  int addCoin = 0;  // bonus levels
  LevelRecipe course;
  std::vector<MissionPlan> missions;
};

std::string MissionSceneName(int map);  // 1..3
std::string BonusSceneName(int level);  // 1..3

MissionRecipe MakeMissionRecipe(int map);
MissionRecipe MakeBonusRecipe(int level);
nlohmann::json BuildMissionScene(const MissionRecipe& recipe);

// Pieces the tests build their own scenes from.
// A trailer with its hitch, coupling zone, wheels and `cargo` on the bed; `goal` names the
// goal zone object ("" for none). Its origin is the drawbar eye, kHitchHeight above the ground.
inline constexpr float kHitchHeight = 0.65f;  // m, about a standing vehicle's pin
nlohmann::json Trailer(const std::string& name, int missionID, int coins, Vector2 at, float heading,
                       CargoKind cargo, int items, bool bonus, const std::string& goal);
nlohmann::json GoalZone(const std::string& name, int missionID, Vector2 at, float heading,
                        bool bonus);

// Writes the six scenes into `folder`; false with *error set on the first failure.
bool WriteMissionScenes(const std::filesystem::path& folder, std::string* error);

}  // namespace rl::levels
