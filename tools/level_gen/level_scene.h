#pragma once
// The scene file of a challenge level, built from its recipe (level_recipe.h) out of shared
// pieces: the HUD with the level flow's panels and buttons, the touch driving controls, the
// ground, the spawn point and level flow object, the start and finish lines, the way-points
// the autopilot follows, the gates and the camera rigs.
//
// Objects a level scene holds, by the names the game's behaviours look up or the scene wires:
//   "UI Root"      UIRoot; "UI Camera"; "Buttons" (pause and camera buttons, "cam_name");
//                  "LevelNo" (GUILevelNoView, filter "T1_"); "DamagePopup" (GUIDamageView);
//                  "Controls" (direksiyon_v1 with its widgets); "PausePanel", "SuccessPanel"
//                  (with "damageLB", "totalPoint" and "succesPoint"), "FullyCompleted",
//                  "Loader" — the panels start hidden
//   "SceneLoader"  SceneLoader on the loader overlay
//   "Terrain"      TerrainCollider + CourseTerrain, ending in a rim of rising ground
//   "Horizon"      TerrainCollider + HorizonTerrain: the land from the rim to the horizon
//   "WorldBounds"  WorldBounds: the walls round the play area and the kill plane (killHeight)
//   "CP"           spawn point;  "LevelFlow": LevelCarLoader + GUILevelManager
//   "StartLine", "FinishLine"  StartDedect / FinishDedect triggers for the vehicle layer
//   "Course"       way-points "WP00", "WP01", ... tagged "Waypoint"
//   "Gates"        static boxes;  "CamKit", "Chase", "Close", "CamSelecter": the camera rigs
// Every button's onClick names "LevelFlow#GUILevelManager" and one of Click_Pause,
// Click_Contunie, Click_Next, Click_Restart, Click_Main; texts are localisation keys.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "level_gen/level_pieces.h"
#include "level_gen/level_recipe.h"

namespace rl::levels {

nlohmann::json BuildLevelScene(const LevelRecipe& recipe);
// BuildLevelScene(MakeLevelRecipe(level)).
nlohmann::json LevelScene(int level);

// Writes LevelSceneName(n) + ".json" for every level into `folder` (created if missing), each
// through a side file renamed into place; false with *error set on the first failure.
bool WriteLevelScenes(const std::filesystem::path& folder, std::string* error);

}  // namespace rl::levels
