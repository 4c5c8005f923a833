/*
 * Turns a level recipe into the JSON tree of a playable scene and writes one such file per level
 * number. BuildLevelScene puts the UI tree first, then the ground and bounds, the spawn point, the
 * flow object, the course pieces and the cameras. Parts refer to each other by path: the flow
 * object names panels and labels as strings, so a name in the UI builders and the path that uses
 * it have to change together. LevelScene joins recipe and scene, and WriteLevelScenes runs it
 * level by level.
 */
#include "level_gen/level_scene.h"

#include <system_error>

#include "level_gen/level_obstacles.h"
#include "level_gen/level_pieces.h"
#include "levels/scene_loader.h"

namespace rl::levels {
namespace {

// The names damageLB and totalPoint reappear in paths on the flow object (UI
// Root/SuccessPanel/damageLB), so renaming a label here also means changing BuildLevelScene.
Json SuccessPanel() {
  return Panel(
      "SuccessPanel",
      Json::array(
          {Shade(0.65f), Label("Title", 0, 220, "LEVEL_COMPLETE", 56, 800),
           Label("DamageTitle", -150, 110, "DAMAGE", 32), ValueLabel("damageLB", 150, 110, 32),
           Label("BonusTitle", -150, 50, "BONUS", 32), ValueLabel("succesPoint", 150, 50, 32),
           Label("TotalTitle", -150, -10, "TOTAL", 32), ValueLabel("totalPoint", 150, -10, 32),
           Button("NextButton", 300, -160, 280, 80, "NEXT", "Click_Next"),
           Button("RestartButton", 0, -160, 240, 80, "RESTART", "Click_Restart"),
           Button("MainButton", -300, -160, 240, 80, "MENU", "Click_Main")}));
}

Json FullyCompletedPanel() {
  return Panel("FullyCompleted",
               Json::array({Shade(0.7f), Label("Title", 0, 150, "ALL_LEVELS_COMPLETE", 56, 1000),
                            Label("Text", 0, 60, "ALL_LEVELS_TEXT", 30, 1000),
                            Button("MainButton", 0, -120, 320, 80, "MENU", "Click_Main")}));
}

Json UiRoot() {
  Json camera = {
      {"name", "UI Camera"}, {"layer", kUi}, {"components", Json::array({{{"type", "UICamera"}}})}};
  Json level_no = ValueLabel("LevelNo", 0, 320, 30,
                             Json::array({{{"type", "GUILevelNoView"}, {"filter", "T1_"}}}));
  HudReadouts readouts;
  readouts.damage = {{"type", "GUIDamageTotalView"}, {"manager", std::string(kManager)}};
  return {{"name", "UI Root"},
          {"layer", kUi},
          {"position", Vec(0, 1000, 0)},
          {"components", Json::array({{{"type", "UIRoot"}}})},
          {"children",
           Json::array({camera, ControlsPanel(), Hud(readouts), ButtonsGroup(ChallengeFlow()),
                        level_no, DamagePopup(), RecoverNotice(), PausePanel(ChallengeFlow()),
                        SuccessPanel(), FullyCompletedPanel(), MessageNotice(), LoaderOverlay()})}};
}

}  // namespace

Json BuildLevelScene(const LevelRecipe& r) {
  Json objects = Json::array({UiRoot(), SceneLoaderObject(), Terrain(r), Horizon(r), Bounds(r)});
  objects.push_back({{"name", "CP"}, {"position", At(r.spawn)}, {"rotation", Yaw(r.spawnHeading)}});
  objects.push_back(
      {{"name", kLevelFlow},
       {"components", Json::array({{{"type", "LevelCarLoader"}},
                                   {{"type", "GUILevelManager"},
                                    {"panelSuccess", "UI Root/SuccessPanel"},
                                    {"panelPause", "UI Root/PausePanel"},
                                    {"panelControls", kControls},
                                    {"panelButtons", "UI Root/Buttons"},
                                    {"FullyCompleted", "UI Root/FullyCompleted"},
                                    {"damageLB", "UI Root/SuccessPanel/damageLB"},
                                    {"totalPoint", "UI Root/SuccessPanel/totalPoint"}},
                                   Recovery(r)})}});
  objects.push_back(
      Line("StartLine", "StartDedect", r.startLine, r.startHeading, Rgba(0.1f, 0.45f, 0.85f, 1)));
  objects.push_back(Line("FinishLine", "FinishDedect", r.finishLine, r.finishHeading,
                         Rgba(0.85f, 0.15f, 0.1f, 1)));
  objects.push_back(Waypoints(r));
  objects.push_back(Gates(r));
  objects.push_back(Obstacles(r));
  objects.push_back(Look(r.biome, r.time_of_day, r.path));
  objects.push_back(Dressing(r, r.biome));
  // Cameras yields several root objects; each is moved into the list by itself instead of being
  // nested under a parent.
  for (Json& camera : Cameras(r)) objects.push_back(std::move(camera));
  return {{"objects", std::move(objects)}};
}

Json LevelScene(int level) {
  return BuildLevelScene(MakeLevelRecipe(level));
}

// `error` has to point to a string, since the folder failure writes through it without a check. A
// folder that already exists is no failure. Writing stops at the first level that fails, and files
// written before it stay in place.
bool WriteLevelScenes(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return *error = folder.string() + ": " + ec.message(), false;
  for (int level = kFirstLevel; level <= kLastLevel; ++level) {
    // The name comes from the loader's own naming function, so the files follow it if the naming
    // scheme changes.
    const std::filesystem::path file = folder / (SceneLoader::LevelSceneName(level) + ".json");
    if (!WriteSceneFile(file, LevelScene(level), error)) return false;
  }
  return true;
}

}  // namespace rl::levels
