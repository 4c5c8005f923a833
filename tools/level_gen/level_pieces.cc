#include "level_gen/level_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "levels/prop_scatter.h"

namespace rl::levels {

// Scene numbers are centimetres (or hundredths of a degree) at most: a double holding the
// rounded value prints as written ("0.12", not the float's 0.119999997).
double Num(float v) {
  return std::round(static_cast<double>(v) * 100.0) / 100.0;
}
Json Vec(float x, float y, float z) {
  return Json::array({Num(x), Num(y), Num(z)});
}
Json Vec(Vector2 v) {
  return Json::array({Num(v.x), Num(v.y)});
}
Json Rgba(float r, float g, float b, float a) {
  return Json::array({Num(r), Num(g), Num(b), Num(a)});
}
Json At(Vector2 ground, float height) {
  return Vec(ground.x, height, ground.y);
}
Json Yaw(float heading) {
  return Vec(0, heading, 0);
}

// --- UI pieces -------------------------------------------------------------------------------

Json UiObject(const std::string& name, float x, float y, float z) {
  return {{"name", name}, {"layer", kUi}, {"position", Vec(x, y, z)}};
}

Json Label(const std::string& name, float x, float y, const std::string& key, int size,
           float width) {
  Json o = UiObject(name, x, y, -1);
  Json label = {{"type", "UILabel"}, {"fontSize", size}, {"width", width}, {"height", size + 12}};
  if (!key.empty()) label["key"] = key;
  o["components"] = Json::array({label});
  return o;
}

// A text label whose text the game writes (scores, the level number).
Json ValueLabel(const std::string& name, float x, float y, int size, Json extra) {
  Json o = UiObject(name, x, y, -1);
  o["components"] = Json::array({{{"type", "UILabel"},
                                  {"text", ""},
                                  {"fontSize", size},
                                  {"width", 300},
                                  {"height", size + 12}}});
  for (Json& c : extra) o["components"].push_back(std::move(c));
  return o;
}

// A menu button: tinted sprite with its touch area (the box collider the sprite sizes, made
// with the scene so a panel that opens mid-drive adds nothing), the delayed GUIButton calling
// `method` on `target` (the level flow unless told), the click tint and a localised caption.
Json Button(const std::string& name, float x, float y, float width, float height,
            const std::string& key, const std::string& method, const std::string& target) {
  Json o = UiObject(name, x, y);
  o["components"] =
      Json::array({{{"type", "UISprite"},
                    {"width", width},
                    {"height", height},
                    {"color", Rgba(0.16f, 0.2f, 0.26f, 0.92f)},
                    {"autoResizeBoxCollider", true}},
                   {{"type", "GUIButton"},
                    {"onClick", Json::array({{{"target", target}, {"method", method}}})}},
                   {{"type", "ClickEffect"}, {"clickColor", Rgba(0.93f, 0.62f, 0.12f, 1)}},
                   {{"type", "BoxCollider"}}});
  o["children"] = Json::array({Label("Label", 0, 0, key, 26, width)});
  return o;
}

Json Shade(float alpha) {
  Json o = UiObject("Shade", 0, 0, 1);
  o["components"] = Json::array(
      {{{"type", "UISprite"}, {"width", 1280}, {"height", 720}, {"color", Rgba(0, 0, 0, alpha)}}});
  return o;
}

// A hidden panel in front of the HUD.
Json Panel(const std::string& name, Json children) {
  Json o = UiObject(name, 0, 0, -10);
  o["active"] = false;
  // Its own menu focus: the arrows reach its buttons while it shows, and steer otherwise.
  o["components"] = Json::array({{{"type", "UIPanel"}}, {{"type", "MenuFocus"}}});
  o["children"] = std::move(children);
  return o;
}

FlowBinding ChallengeFlow() {
  return {kManager, "Click_Pause", "Click_Contunie", "Click_Restart", "Click_Main"};
}

Json PausePanel(const FlowBinding& flow) {
  return Panel(
      "PausePanel",
      Json::array({Shade(0.6f), Label("Title", 0, 170, "PAUSED", 56, 800),
                   Button("ContinueButton", 0, 50, 320, 80, "CONTINUE", flow.contunie, flow.target),
                   Button("RestartButton", 0, -50, 320, 80, "RESTART", flow.restart, flow.target),
                   Button("MainButton", 0, -150, 320, 80, "MENU", flow.main, flow.target)}));
}

// The in-level buttons: pause, recover, and the camera switch with the name of the camera in
// use.
Json ButtonsGroup(const FlowBinding& flow) {
  Json cam = UiObject("CamButton", 560, 300);
  cam["components"] = Json::array({{{"type", "UISprite"},
                                    {"width", 120},
                                    {"height", 56},
                                    {"color", Rgba(0.1f, 0.1f, 0.1f, 0.6f)},
                                    {"autoResizeBoxCollider", true}},
                                   {{"type", "CamSelectButton"}}});
  cam["children"] = Json::array({Label("Label", 0, 0, "CAM", 26, 120)});
  Json buttons = UiObject("Buttons", 0, 0);
  buttons["children"] =
      Json::array({Button("PauseButton", -560, 300, 120, 56, "PAUSE", flow.pause, flow.target),
                   Button("RecoverButton", -400, 300, 160, 56, "RECOVER", "Recover", kRecovery),
                   cam, ValueLabel("cam_name", 560, 250, 20)});
  return buttons;
}

// A touch widget of the driving controls, tagged for direksiyon_v1's hit test: a sprite
// (a plain translucent square when `sprite` is empty) with an optional caption.
Json TouchWidget(const std::string& name, const std::string& tag, float x, float y, float size,
                 const std::string& key, const std::string& sprite, bool touch) {
  Json o = UiObject(name, x, y);
  o["tag"] = tag;
  Json look = {{"type", "UISprite"},
               {"width", size},
               {"height", size},
               {"color", sprite.empty() ? Rgba(0.1f, 0.1f, 0.1f, 0.45f) : Rgba(1, 1, 1, 0.9f)},
               {"autoResizeBoxCollider", touch}};
  if (!sprite.empty()) look["spriteName"] = sprite;
  o["components"] = Json::array({look});
  if (!key.empty()) o["children"] = Json::array({Label("Label", 0, 0, key, 24, size)});
  return o;
}

// The phone's controls: wheel, pedals, gear and the buttons of the other styles. direksiyon_v1
// shows the chosen style's widgets before the first frame; the scene starts with only the
// wheel style's up, so nothing else can flash.
Json TouchControls() {
  const std::string root = std::string(kControls) + "/Touch";
  const auto path = [&root](const std::string& child) { return root + "/" + child; };
  Json gear = TouchWidget("Gear", "Untagged", 520, -60, 100, "", "gear_d");
  gear["components"].push_back({{"type", "UIButton"},
                                {"onClick", Json::array({{{"target", root + "#direksiyon_v1"},
                                                          {"method", "OnClickVites"}}})}});
  gear["children"] = Json::array({Label("Label", 0, -66, "GEAR", 22, 120)});
  // Shown by the wheel style; it has nothing to show in these levels, so it draws nothing.
  Json wheel_button = TouchWidget("WheelButton", "Untagged", -440, 0, 60, "", "", false);
  wheel_button["active"] = false;
  wheel_button["components"][0]["color"] = Rgba(1, 1, 1, 0);
  // The touch area of the wheel: turned by direksiyon_v1 to measure the finger, so it is a
  // sibling of the picture rather than its parent, and drawn fully transparent.
  Json wheel = TouchWidget("Wheel", "steeringwheel", -440, -170, 250, "");
  wheel["components"][0]["color"] = Rgba(1, 1, 1, 0);
  Json tilt_brake = TouchWidget("TiltBrake", "brake", -520, -250, 120, "", "pedal_brake");
  tilt_brake["active"] = false;
  Json left_right = UiObject("LeftRightButtons", 0, 0);
  left_right["active"] = false;
  left_right["children"] = Json::array({TouchWidget("Left", "left", -540, -200, 120, "LEFT"),
                                        TouchWidget("Right", "right", -330, -200, 120, "RIGHT")});
  Json touch = UiObject("Touch", 0, 0);
  touch["components"] = Json::array({{{"type", "direksiyon_v1"},
                                      {"direksiyon", path("Wheel")},
                                      {"direksiyonTexture", path("WheelImage")},
                                      {"gazNorm", "pedal_gas"},
                                      {"gazClick", "pedal_gas_down"},
                                      {"frenNorm", "pedal_brake"},
                                      {"frenClick", "pedal_brake_down"},
                                      {"vites_r", "gear_r"},
                                      {"vites_d", "gear_d"},
                                      {"gazSprite", path("Gas")},
                                      {"frenSprite", path("Brake")},
                                      {"frenGyro", path("TiltBrake")},
                                      {"vitesSprite", path("Gear")},
                                      {"LeftRightButtons", path("LeftRightButtons")},
                                      {"direksiyonButton", path("WheelButton")}}});
  touch["children"] = Json::array(
      {wheel, TouchWidget("WheelImage", "Untagged", -440, -170, 250, "", "wheel", false),
       TouchWidget("Brake", "brake", 330, -250, 120, "BRAKE", "pedal_brake"),
       TouchWidget("Gas", "gas", 520, -250, 120, "GAS", "pedal_gas"), tilt_brake, gear,
       wheel_button, left_right});
  return touch;
}

// What the keyboard does, for the desktop, where the touch controls are not drawn.
Json KeyHints() {
  Json o = UiObject("KeyHints", -420, -250, -1);
  o["components"] = Json::array({{{"type", "UISprite"},
                                  {"width", 400},
                                  {"height", 170},
                                  {"color", Rgba(0.05f, 0.05f, 0.05f, 0.45f)}}});
  Json text = Label("Text", 0, 0, "KEY_HINTS", 24, 370);
  text["components"][0]["height"] = 160;
  text["components"][0]["alignment"] = 0;
  o["children"] = Json::array({text});
  return o;
}

// The driving controls panel (hidden with the pause and at the finish): the touch controls on
// a phone, the keyboard hints on the desktop.
Json ControlsPanel() {
  const std::string root = kControls;
  Json controls = UiObject("Controls", 0, 0);
  controls["components"] = Json::array(
      {{{"type", "PlatformTogle"},
        {"onOffList",
         Json::array({{{"platform", "android"}, {"targetObj", root + "/Touch"}},
                      {{"platform", "ios"}, {"targetObj", root + "/Touch"}},
                      {{"platform", "desktop"}, {"targetObj", root + "/KeyHints"}}})}}});
  controls["children"] = Json::array({TouchControls(), KeyHints()});
  return controls;
}

Json Hud(const HudReadouts& shown) {
  Json speed = ValueLabel("Speed", -480, 215, 44, Json::array({{{"type", "GUISpeedView"}}}));
  Json time = shown.time.is_null()
                  ? ValueLabel("Time", -480, 165, 28, Json::array({{{"type", "GUITimeView"}}}))
                  : shown.time;
  // Without the clock the damage moves up into its row, so the column has no gap.
  Json damage =
      ValueLabel("Damage", -480, shown.clock ? 125 : 165, 28, Json::array({shown.damage}));
  for (Json* label : {&speed, &time, &damage}) (*label)["components"][0]["alignment"] = 0;
  Json bar = UiObject("ProgressBar", 0, 262);
  bar["components"] = Json::array({{{"type", "UIProgressBar"},
                                    {"width", 360},
                                    {"height", 12},
                                    {"color", Rgba(0.1f, 0.1f, 0.1f, 0.6f)},
                                    {"fillColor", Rgba(0.93f, 0.62f, 0.12f, 1)}}});
  Json progress = ValueLabel("Progress", 0, 236, 26,
                             Json::array({{{"type", "GUIFinishDistanceView"},
                                           {"bar", "UI Root/Hud/ProgressBar"},
                                           {"spawnPoint", "CP"},
                                           {"finishLine", "FinishLine"}}}));
  Json hud = UiObject("Hud", 0, 0);
  hud["children"] = Json::array({speed, damage});
  if (shown.clock) hud["children"].push_back(time);
  if (shown.toFinish) {
    hud["children"].push_back(bar);
    hud["children"].push_back(progress);
  }
  return hud;
}

Json DamagePopup() {
  Json o = UiObject("DamagePopup", 0, 170, -1);
  o["components"] = Json::array(
      {{{"type", "UILabel"},
        {"text", ""},
        {"fontSize", 40},
        {"width", 600},
        {"height", 52},
        {"color", Rgba(0.95f, 0.3f, 0.2f, 0)}},
       {{"type", "TweenAlpha"}, {"enabled", false}, {"duration", 1.2}, {"from", 1}, {"to", 0}},
       {{"type", "GUIDamageView"}, {"tAlpha", "UI Root/DamagePopup"}}});
  return o;
}

// The line that states what a recovery cost, faded out like the damage pop-up.
Json RecoverNotice() {
  Json o = UiObject("RecoverNotice", 0, 230, -1);
  o["components"] = Json::array(
      {{{"type", "UILabel"},
        {"text", ""},
        {"fontSize", 40},
        {"width", 900},
        {"height", 52},
        {"color", Rgba(0.95f, 0.45f, 0.05f, 0)}},
       {{"type", "TweenAlpha"}, {"enabled", false}, {"duration", 3.5}, {"from", 1}, {"to", 0}}});
  return o;
}

Json LoaderOverlay() {
  Json bar = UiObject("LoadingBar", 0, -260);
  bar["components"] = Json::array({{{"type", "UIProgressBar"},
                                    {"width", 720},
                                    {"height", 18},
                                    {"color", Rgba(0.12f, 0.12f, 0.12f, 1)},
                                    {"fillColor", Rgba(0.93f, 0.62f, 0.12f, 1)}}});
  Json o = UiObject("Loader", 0, 0, -30);
  o["active"] = false;
  o["children"] = Json::array({Shade(0.7f), bar});
  return o;
}

Json MessageNotice() {
  return {{"name", "Message"}, {"template", "UI/NativeMessage"}};
}

Json SceneLoaderObject() {
  return {{"name", "SceneLoader"},
          {"components", Json::array({{{"type", "SceneLoader"},
                                       {"loaderParent", "UI Root/Loader"},
                                       {"progressBar", "UI Root/Loader/LoadingBar"}}})}};
}

// --- World pieces ----------------------------------------------------------------------------

Json Terrain(const LevelRecipe& r) {
  Json path = Json::array(), stretches = Json::array(), ramps = Json::array();
  for (const Vector2& p : r.path) path.push_back(Vec(p));
  for (const Vector2& s : r.bumpStretches) stretches.push_back(Vec(s));
  for (const Vector2& p : r.ramps) ramps.push_back(Vec(p));
  for (const Vector2& p : r.dips) ramps.push_back(Vec(Vector2{p.x, -p.y}));
  return {{"name", "Terrain"},
          {"layer", "Terrain"},
          {"position", At(r.terrainOrigin)},
          {"components", Json::array({{{"type", "TerrainCollider"},
                                       {"resolutionX", r.resolutionX},
                                       {"resolutionZ", r.resolutionZ},
                                       {"cellSize", Vec({r.cellSize, r.cellSize})},
                                       {"friction", 0.9}},
                                      {{"type", "CourseTerrain"},
                                       {"seed", r.seed},
                                       {"bumpHeight", Num(r.bumpHeight)},
                                       {"bumpRadius", Num(r.bumpRadius)},
                                       {"rampRise", Num(r.rampRise)},
                                       {"rampTop", Num(r.rampTop)},
                                       {"rampFall", Num(r.rampFall)},
                                       {"rampWidth", Num(r.rampWidth)},
                                       {"rampShoulder", Num(r.rampShoulder)},
                                       {"path", path},
                                       {"valleyWidth", Num(r.valleyWidth)},
                                       {"valleyDepth", Num(r.valleyDepth)},
                                       {"valleyShoulder", Num(r.valleyShoulder)},
                                       {"pathBumpStretches", stretches},
                                       {"pathBumpCount", r.bumpCount},
                                       {"pathBumpSpread", Num(r.bumpSpread)},
                                       {"pathRamps", ramps},
                                       {"rimHeight", Num(r.rimHeight)},
                                       {"rimWidth", Num(r.rimWidth)}}})}};
}

Json Rect(Vector4 v) {
  return Json::array({Num(v.x), Num(v.y), Num(v.z), Num(v.w)});
}

// The land from the terrain's edge to the horizon.
Json Horizon(const LevelRecipe& r) {
  const Vector4 inner{r.terrainOrigin.x, r.terrainOrigin.y,
                      r.terrainOrigin.x + static_cast<float>(r.resolutionX - 1) * r.cellSize,
                      r.terrainOrigin.y + static_cast<float>(r.resolutionZ - 1) * r.cellSize};
  return {{"name", "Horizon"},
          {"layer", "Terrain"},
          {"components", Json::array({{{"type", "TerrainCollider"}, {"friction", 0.9}},
                                      {{"type", "HorizonTerrain"},
                                       {"seed", r.seed},
                                       {"inner", Rect(inner)},
                                       {"edgeHeight", Num(r.rimHeight)}}})}};
}

Json Dressing(const LevelRecipe& r, const std::string& biome, const std::vector<Vector4>& keepOut) {
  const Vector4 ground{r.terrainOrigin.x, r.terrainOrigin.y,
                       r.terrainOrigin.x + static_cast<float>(r.resolutionX - 1) * r.cellSize,
                       r.terrainOrigin.y + static_cast<float>(r.resolutionZ - 1) * r.cellSize};
  const auto hectares = [](Vector4 a) { return (a.z - a.x) * (a.w - a.y) / 10000; };
  // `bare` is the part of `area` left empty, already counted out of the props' number.
  const auto scatter = [&](bool horizon, int seed, Vector4 area, Vector4 bare, float density,
                           int cap) {
    const PropScatter::Mix mix = PropScatter::BiomeMix(biome, horizon);
    const float want = (hectares(area) - hectares(bare)) * mix.perHectare * density;
    return Json{{"type", "PropScatter"},
                {"biomeMix", horizon ? "horizon" : "field"},
                {"count", static_cast<int>(std::clamp(want, 0.0f, static_cast<float>(cap)))},
                {"seed", r.seed * 7 + seed},
                {"area", Rect(area)},
                {"keepOut", Json::array({Rect(bare)})}};
  };
  // Beside the course: off the valley floor and the lines, inside the walls.
  const Vector4 inside{r.playArea.x + 3, r.playArea.y + 3, r.playArea.z - 3, r.playArea.w - 3};
  Json field = scatter(false, 1, inside, {}, 1, 1000);
  field["keepOut"] = Json::array();
  Json path = Json::array();
  for (const Vector2& p : r.path) path.push_back(Vec(p));
  for (const Vector4& k : keepOut) field["keepOut"].push_back(Rect(k));
  field["path"] = path;
  field["clearance"] = Num(r.valleyWidth * 0.5f + 4);
  // The rim between the walls and the terrain's edge, thick as a forest's edge, and the ring
  // beyond it: scenery only, out of reach.
  const Vector4 walls{r.playArea.x - 2, r.playArea.y - 2, r.playArea.z + 2, r.playArea.w + 2};
  Json rim = scatter(true, 2, ground, walls, 2, 600);
  rim["solid"] = false;
  constexpr float kReach = 220;  // m past the terrain's edge: fog takes what lies beyond
  const Vector4 far{ground.x - kReach, ground.y - kReach, ground.z + kReach, ground.w + kReach};
  Json ring = scatter(true, 3, far, ground, 1, 1200);
  ring["solid"] = false;
  ring["castShadows"] = false;
  ring["cellSize"] = 800;
  ring["minScale"] = 1;
  ring["maxScale"] = 1.6;
  return {{"name", "Dressing"},
          {"children", Json::array({{{"name", "Field"}, {"components", Json::array({field})}},
                                    {{"name", "Rim"}, {"components", Json::array({rim})}},
                                    {{"name", "Ring"}, {"components", Json::array({ring})}}})}};
}

Json Look(const std::string& biome, const std::string& timeOfDay,
          const std::vector<Vector2>& track) {
  Json line = Json::array();
  for (const Vector2& p : track) line.push_back(Vec(p));
  return {{"name", "WorldLook"},
          {"components", Json::array({{{"type", "WorldLook"},
                                       {"biome", biome},
                                       {"timeOfDay", timeOfDay},
                                       {"track", line}}})}};
}

// The walls round the play area and the kill plane (see WorldBounds).
Json Bounds(const LevelRecipe& r) {
  return {{"name", "WorldBounds"},
          {"components", Json::array({{{"type", "WorldBounds"},
                                       {"playArea", Rect(r.playArea)},
                                       {"groundHeight", Num(r.valleyDepth)},
                                       {"killHeight", Num(r.killHeight)}}})}};
}

Json Box(const std::string& name, Json position, Json scale, Json colour) {
  return {{"name", name},
          {"position", std::move(position)},
          {"scale", std::move(scale)},
          {"components",
           Json::array({{{"type", "MeshRenderer"},
                         {"primitive", 1},
                         {"materials", Json::array({{{"color", std::move(colour)}}})}}})}};
}

Json StaticBox(const std::string& name, Json position, Json scale, Json colour) {
  Json box = Box(name, std::move(position), std::move(scale), std::move(colour));
  box["components"][0]["isStatic"] = true;
  return box;
}

Json Banner(Json position, Json scale, Json colour) {
  Json banner = StaticBox("Banner", std::move(position), std::move(scale), std::move(colour));
  banner["components"][0]["castShadows"] = false;
  return banner;
}

// A 20 m line across the course: the trigger, two posts, a banner and a stripe on the ground.
// The banner hangs high enough for the chase camera to pass under it when the vehicle stops
// just past the finish.
Json Line(const std::string& name, const std::string& type, Vector2 at, float heading,
          Json banner) {
  const Json white = Rgba(0.9f, 0.9f, 0.9f, 1);
  return {
      {"name", name},
      {"position", At(at)},
      {"rotation", Yaw(heading)},
      {"components", Json::array({{{"type", "BoxCollider"},
                                   {"isTrigger", true},
                                   {"center", Vec(0, 1.5f, 0)},
                                   {"size", Vec(20, 3, 1)}},
                                  {{"type", type}, {"mask", kVehicleLayerMask}}})},
      {"children", Json::array({StaticBox("PostL", Vec(-10, 3, 0), Vec(0.3f, 6, 0.3f), white),
                                StaticBox("PostR", Vec(10, 3, 0), Vec(0.3f, 6, 0.3f), white),
                                Banner(Vec(0, 5.8f, 0), Vec(20, 0.6f, 0.15f), std::move(banner)),
                                StaticBox("Stripe", Vec(0, 0.02f, 0), Vec(20, 0.04f, 0.8f),
                                          Rgba(0.95f, 0.95f, 0.95f, 1))})}};
}

Json Waypoints(const LevelRecipe& r) {
  // The autopilot drives them in the order of their names, so every number has as many digits
  // as the last one: past "WP99" comes "WP100" only if "WP10" was "WP010".
  const size_t last = r.waypoints.empty() ? 0 : r.waypoints.size() - 1;
  const size_t digits = std::max<size_t>(2, std::to_string(last).size());
  Json list = Json::array();
  for (size_t i = 0; i < r.waypoints.size(); ++i) {
    const std::string number = std::to_string(i);
    const std::string name =
        "WP" + std::string(digits - std::min(digits, number.size()), '0') + number;
    Json wp = {{"name", name}, {"tag", "Waypoint"}, {"position", At(r.waypoints[i])}};
    if (i < r.waypointPace.size() && r.waypointPace[i] > 0)
      wp["components"] = Json::array({{{"type", "CoursePace"}, {"limit", Num(r.waypointPace[i])}}});
    list.push_back(std::move(wp));
  }
  return {{"name", "Course"}, {"children", list}};
}

// Each gate: two static crates either side of the course, `gap` metres apart.
Json Gates(const LevelRecipe& r) {
  Json list = Json::array();
  for (size_t i = 0; i < r.gates.size(); ++i) {
    const LevelGate& g = r.gates[i];
    const float side = (g.gap + g.box) * 0.5f;
    Json gate = {{"name", "Gate" + std::to_string(i)},
                 {"position", At(g.centre)},
                 {"rotation", Yaw(g.heading)},
                 {"children", Json::array()}};
    for (const float x : {-side, side}) {
      Json crate = StaticBox(x < 0 ? "CrateL" : "CrateR", Vec(x, g.box * 0.5f - 0.1f, 0),
                             Vec(g.box, g.box, g.box), Rgba(0.55f, 0.38f, 0.2f, 1));
      crate["components"].push_back({{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}});
      gate["children"].push_back(std::move(crate));
    }
    list.push_back(std::move(gate));
  }
  return {{"name", "Gates"}, {"children", list}};
}

Json WorldCamera(const std::string& name, Json position, Json rotation) {
  Json camera = {
      {"name", name},
      {"components",
       Json::array({{{"type", "Camera"},
                     {"fieldOfView", 60},
                     {"cullingMask", kWorldCullingMask},
                     {"farClipPlane", 600}},
                    // the horizon-tilt preference rolls the view
                    {{"type", "gyroCamera"}},
                    // a hard knock shakes the view for about a second
                    {{"type", "CameraShake"}, {"shakeAmount", 0.15}, {"decreaseFactor", 10}},
                    // trees, rocks and hills between the vehicle and the view push it in
                    {{"type", "CameraClearance"}}})}};
  if (!position.is_null()) camera["position"] = std::move(position);
  if (!rotation.is_null()) camera["rotation"] = std::move(rotation);
  return camera;
}

// The auto-follow rig on "CamKit" (the spawner hands it the vehicle) with its far camera, the
// chase and close rigs following it, and the selecter that cycles the three. The rigs are
// pictures only: nothing of the game reads where they are, and a run that draws nothing leaves
// them be.
Json Cameras(const LevelRecipe& r) {
  const float h = r.spawnHeading * 3.14159265f / 180.0f;
  const Vector2 back = r.spawn - Vector2{std::sin(h), std::cos(h)} * 8;
  Json far = {{"name", "Far"},
              {"children", Json::array({WorldCamera("FarCamera", Vec(0, 5, -13), Vec(16, 0, 0))})}};
  Json kit = {
      {"name", "CamKit"},
      {"visual_only", true},
      {"position", At(r.spawn)},
      {"rotation", Yaw(r.spawnHeading)},
      {"components",
       Json::array(
           {{{"type", "AutoCam"}, {"moveSpeed", 8}, {"turnSpeed", 3}, {"rollSpeed", 0.2}}})},
      {"children", Json::array({far})}};
  Json chase = {{"name", "Chase"},
                {"visual_only", true},
                {"position", At(back, 3)},
                {"rotation", Yaw(r.spawnHeading)},
                {"components", Json::array({{{"type", "CameraRaceFollow"},
                                             {"target", "CamKit"},
                                             {"distance", 7},
                                             {"height", 2.8},
                                             {"heightDamping", 3},
                                             {"lookAtHeight", 1.2},
                                             {"rotationSnapTime", 0.35},
                                             {"distanceSnapTime", 0.5}}})},
                {"children", Json::array({WorldCamera("ChaseCamera", nullptr, nullptr)})}};
  Json close = {
      {"name", "Close"},
      {"visual_only", true},
      {"position", At(r.spawn)},
      {"rotation", Yaw(r.spawnHeading)},
      {"components", Json::array({{{"type", "myFollowCam"}, {"target", "CamKit"}, {"speed", 6}}})},
      {"children", Json::array({WorldCamera("CloseCamera", Vec(0, 2.2f, -5.5f), Vec(12, 0, 0))})}};
  Json selecter = {
      {"name", "CamSelecter"},
      {"components",
       Json::array({{{"type", "CamSelecter"}, {"camList", {"Chase", "Close", "CamKit/Far"}}}})}};
  return Json::array({kit, chase, close, selecter});
}

// Recovery on the level flow: the world ends with the height field.
Json Recovery(const LevelRecipe& r, int cost, const std::string& noticeKey) {
  const Vector2 far = r.terrainOrigin + Vector2{static_cast<float>(r.resolutionX - 1) * r.cellSize,
                                                static_cast<float>(r.resolutionZ - 1) * r.cellSize};
  return {{"type", "VehicleRecovery"},
          {"worldBounds",
           Json::array({Num(r.terrainOrigin.x), Num(r.terrainOrigin.y), Num(far.x), Num(far.y)})},
          {"cost", cost},
          {"noticeKey", noticeKey},
          {"notice", "UI Root/RecoverNotice"},
          {"noticeTween", "UI Root/RecoverNotice"}};
}

bool WriteSceneFile(const std::filesystem::path& file, const Json& scene, std::string* error) {
  const std::string text = scene.dump(1) + "\n";
  // Written whole to a side file and renamed, so a reader never sees half a scene.
  const std::filesystem::path part = file.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return *error = part.string() + ": cannot write", false;
  }
  std::error_code ec;
  std::filesystem::rename(part, file, ec);
  if (ec) return *error = file.string() + ": " + ec.message(), false;
  return true;
}

}  // namespace rl::levels
