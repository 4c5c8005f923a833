#pragma once
// The pieces every generated driving scene is built from: numbers and vectors as scene files
// write them, UI widgets (labels, buttons, panels), the HUD, the touch and keyboard controls, the
// camera rigs, the ground, the horizon, the world's walls, the start and finish lines and the
// way-points the autopilot follows. The challenge levels (level_scene.h), the racecourses and
// the free-drive maps (race_scene.h) put them together with their own flow object.
//
// Scene numbers are rounded to centimetres (or hundredths of a degree), so a scene file prints
// "0.12" rather than the float's 0.119999997.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/vector.h"
#include "level_gen/level_recipe.h"

namespace rl::levels {

using Json = nlohmann::json;

inline constexpr const char* kLevelFlow = "LevelFlow";
inline constexpr int kVehicleLayerMask = 1 << 10;  // the "Vehicle" layer of the car templates
inline constexpr const char* kManager = "LevelFlow#GUILevelManager";
inline constexpr const char* kRecovery = "LevelFlow#VehicleRecovery";
inline constexpr const char* kUi = "UI";
inline constexpr const char* kControls = "UI Root/Controls";
inline constexpr unsigned kWorldCullingMask = 4294967263u;  // every layer but "UI"

double Num(float v);
Json Vec(float x, float y, float z);
Json Vec(Vector2 v);
Json Rgba(float r, float g, float b, float a);
Json At(Vector2 ground, float height = 0);  // a ground point at a height
Json Yaw(float heading);                    // degrees about +Y
Json Rect(Vector4 v);

// --- UI ---------------------------------------------------------------------------------------

// The component path and the methods the in-scene buttons call on the scene's flow.
struct FlowBinding {
  std::string target;  // "Object#Component"
  std::string pause, contunie, restart, main;
};
FlowBinding ChallengeFlow();  // GUILevelManager's Click_Pause, Click_Contunie, ...

Json UiObject(const std::string& name, float x, float y, float z = 0);
// A label showing the localised text of `key`.
Json Label(const std::string& name, float x, float y, const std::string& key, int size,
           float width = 400);
// A label whose text the game writes, with further components on its object.
Json ValueLabel(const std::string& name, float x, float y, int size, Json extra = Json::array());
// A menu button: tinted sprite with its touch area, the delayed GUIButton calling `method` on
// `target`, the click tint and a localised caption ("Label").
Json Button(const std::string& name, float x, float y, float width, float height,
            const std::string& key, const std::string& method,
            const std::string& target = kManager);
Json Shade(float alpha);
// Hidden, in front of the HUD, with a MenuFocus of its own.
Json Panel(const std::string& name, Json children);
Json PausePanel(const FlowBinding& flow);
// Pause, recover and the camera switch ("Buttons").
Json ButtonsGroup(const FlowBinding& flow);
Json TouchWidget(const std::string& name, const std::string& tag, float x, float y, float size,
                 const std::string& key, const std::string& sprite = "", bool touch = true);
Json TouchControls();
Json KeyHints();
Json ControlsPanel();  // "Controls": touch controls on a phone, key hints on the desktop

// Which readouts the HUD ("Hud") carries: speed always; damage through `damage` (the
// GUIDamageTotalView component naming its flow); the run's clock (`time`, the label object,
// null for the GUITimeView one) when `clock`; the way to the finish with its bar when
// `toFinish`.
struct HudReadouts {
  Json damage;
  Json time;
  bool clock = true;
  bool toFinish = true;
};
Json Hud(const HudReadouts& shown);
Json DamagePopup();
Json RecoverNotice();
Json LoaderOverlay();
// The short notice (NativeMessage) every scene can show its messages on.
Json MessageNotice();
Json SceneLoaderObject();

// --- World ------------------------------------------------------------------------------------

// The height field of the recipe (TerrainCollider + CourseTerrain), the horizon beyond it and
// the walls with the kill plane.
Json Terrain(const LevelRecipe& r);
Json Horizon(const LevelRecipe& r);
Json Bounds(const LevelRecipe& r);
// "Dressing": props (PropScatter) on the land beside the course, kept off the driving line and
// `keepOut` rectangles (world x min, z min, x max, z max), on the rim past the walls, and on the
// horizon ring as far as the eye reads detail. Their number follows `biome`; their kinds follow
// the scene's WorldLook when it runs.
Json Dressing(const LevelRecipe& r, const std::string& biome,
              const std::vector<Vector4>& keepOut = {});
// "WorldLook": the biome ("forest", "desert", "snow", "swamp", "quarry") and time of day ("day",
// "dusk", "night") the scene is drawn in, the ground's dirt following `track` (world x, z).
Json Look(const std::string& biome, const std::string& timeOfDay,
          const std::vector<Vector2>& track = {});
// A unit cube drawn with one colour.
Json Box(const std::string& name, Json position, Json scale, Json colour);
// The same, for what never moves: the renderer merges it with the scene's other fixed props.
Json StaticBox(const std::string& name, Json position, Json scale, Json colour);
// The banner across a start, finish or checkpoint line: a StaticBox that casts no shadow (a thin
// bar high over the course draws its shadow as a long dark line across the track).
Json Banner(Json position, Json scale, Json colour);
// A 20 m line across the course: the trigger with its `type` behaviour, posts, banner, stripe.
Json Line(const std::string& name, const std::string& type, Vector2 at, float heading, Json banner);
// "Course" with "WP00", ... tagged "Waypoint"; past a hundred, "WP000", ... so names sort in order
Json Waypoints(const LevelRecipe& r);
Json Gates(const LevelRecipe& r);  // "Gates": two static crates each
// A driving camera: it rolls with the horizon-tilt preference (gyroCamera) and shakes after a
// damaging hit (CameraShake).
Json WorldCamera(const std::string& name, Json position, Json rotation);
// "CamKit" (auto-follow with the far camera), "Chase", "Close" and "CamSelecter".
Json Cameras(const LevelRecipe& r);
// VehicleRecovery for the flow object: the world ends with the height field; each recovery
// costs `cost`, stated with the text of noticeKey.
Json Recovery(const LevelRecipe& r, int cost = 50,
              const std::string& noticeKey = "RECOVERED_COINS");

// Writes `scene` to `file` through a side file renamed into place; false with *error set.
bool WriteSceneFile(const std::filesystem::path& file, const Json& scene, std::string* error);

}  // namespace rl::levels
