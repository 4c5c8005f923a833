// The hitch pin, the platform switch, the back key, combined labels, the turntable and
// static batching.

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "garage/game_db.h"
#include "garage/gui_button.h"
#include "garage/gui_exit_system.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"
#include "util/batching_utility.h"
#include "util/gr_cam_rotate.h"
#include "util/gui_localize_combine.h"
#include "util/pin.h"
#include "util/switch_platform_function.h"

namespace rl {
namespace {

// A vehicle as the template builds it, with its hitch under "PIN".
Json VehicleScene(bool garage_mode) {
  Json scene = Json::parse(R"({"objects": [
    {"name": "Car", "components": [{"type": "Rigidbody"}, {"type": "CarController"},
                                   {"type": "PIN", "PINGroup": ["Car/PIN"]}],
     "children": [{"name": "PIN", "children": [{"name": "Hitch"}]}]}]})");
  // Index 1 is the CarController in the list above. Reordering the components there would put the
  // flag on the wrong one.
  scene["objects"][0]["components"][1]["garageMode"] = garage_mode;
  return scene;
}

// Runs all four combinations of the two flags; the hitch shows in just one of them, mission mode
// with a vehicle that is not a garage model.
TEST(PIN, TheHitchShowsOnlyInMissionModeAndNeverOnADisplayModel) {
  RegisterComponents();
  struct Case {
    bool mission, garage, shown;
  } cases[] = {
      {false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mission " + std::to_string(c.mission) + " garage " + std::to_string(c.garage));
    Engine engine;
    // The mode is a static that outlives each engine, so every case sets it, and does so before
    // the load because the vehicle's components wake with the scene.
    GameDB::MissionMode = c.mission;
    engine.scenes().Register("Level", VehicleScene(c.garage));
    ASSERT_TRUE(engine.scenes().LoadNow("Level"));
    engine.Frame(1.0f / 60);
    EXPECT_EQ(engine.Find("Car")->transform().Find("PIN")->gameObject()->activeSelf(), c.shown);
  }
}

// Puts two switches into one scene, value 0 for Android and 1 for iOS, each with its own button.
// On the desktop neither matches, so both buttons must be hidden.
TEST(SwitchPlatformFunction, TheButtonShowsOnlyOnItsPlatform) {
  RegisterComponents();
  for (const RuntimePlatform platform :
       {RuntimePlatform::kDesktop, RuntimePlatform::kAndroid, RuntimePlatform::kIOS}) {
    SCOPED_TRACE(std::string(RuntimePlatformName(platform)));
    EngineSettings settings;
    settings.platform = platform;
    Engine engine(settings);
    engine.scenes().Register("Cloud", Json::parse(R"({"objects": [
      {"name": "A", "components": [{"type": "switchPlatformFunction", "_platformSwitch": 0,
                                    "logoutButton": "A/Logout"}], "children": [{"name": "Logout"}]},
      {"name": "I", "components": [{"type": "switchPlatformFunction", "_platformSwitch": 1,
                                    "logoutButton": "I/Logout"}], "children": [{"name": "Logout"}]}]})"));
    ASSERT_TRUE(engine.scenes().LoadNow("Cloud"));
    engine.Frame(1.0f / 60);
    EXPECT_EQ(engine.Find("A")->transform().Find("Logout")->gameObject()->activeSelf(),
              platform == RuntimePlatform::kAndroid);
    EXPECT_EQ(engine.Find("I")->transform().Find("Logout")->gameObject()->activeSelf(),
              platform == RuntimePlatform::kIOS);
  }
}

// Follows the whole chain: the Escape key reaches BackDetect, which presses the GUIButton beside
// it, whose click list calls OpenPopup on the exit system, which shows the dialog.
TEST(BackDetect, TheBackKeyTapsTheButtonAsAFingerWould) {
  RegisterComponents();
  Engine engine;
  ScriptedInput input;
  engine.input().set_source(&input);
  // The button opens a dialog: the quit question.
  engine.scenes().Register("Menu", Json::parse(R"({"objects": [
    {"name": "Exit", "components": [{"type": "GUIExitSystem", "popupPanel": "Dialog"}]},
    {"name": "Dialog", "active": false},
    {"name": "Quit", "components": [
      {"type": "GUIButton", "onClick": [{"target": "Exit#GUIExitSystem", "method": "OpenPopup"}]},
      {"type": "BackDetect"}]}]})"));
  ASSERT_TRUE(engine.scenes().LoadNow("Menu"));
  // Taking the dialog through the exit system's own handle also proves that the name in the scene
  // data was resolved to an object.
  GameObject* dialog = engine.Find("Exit")->GetComponent<GUIExitSystem>()->popupPanel.get();
  ASSERT_NE(dialog, nullptr);
  // Lets the scene run a frame before the key goes down, so the press arrives at components that
  // are already started.
  engine.Frame(1.0f / 60);
  input.KeyDown(KeyCode::kEscape);
  engine.Frame(1.0f / 60);
  input.KeyUp(KeyCode::kEscape);
  EXPECT_FALSE(dialog->activeSelf()) << "after the button's own delay";
  // The click takes effect after a delay, so the dialog is still hidden right after the key and is
  // looked at again 20 frames later.
  engine.RunFrames(20);
  EXPECT_TRUE(dialog->activeSelf());
}

TEST(GUILocalizeCombine, ShowsBothTextsWithASpace) {
  RegisterComponents();
  Engine engine;
  engine.scenes().Register("L", Json::parse(R"({"objects": [
    {"name": "T", "components": [{"type": "UILabel", "text": "x"},
      {"type": "GUILocalizeCombine", "KEY_1": "SAVE_FAILED", "KEY_2": "RECOVERED"}]}]})"));
  // No frame is run after the load: the combined text has to replace the "x" while the scene
  // wakes.
  ASSERT_TRUE(engine.scenes().LoadNow("L"));
  // The expected text is built from the same two lookups, so the check does not depend on the
  // language or the wording.
  EXPECT_EQ(engine.Find("T")->GetComponent<UILabel>()->text,
            Localization::Get("SAVE_FAILED") + " " + Localization::Get("RECOVERED"));
}

TEST(GRCamRotate, TurnsAFixedAngleEachFrameAboutItsOwnUp) {
  RegisterComponents();
  Engine engine;
  GameObject* o = engine.CreateGameObject("Turntable");
  o->transform().set_localEulerAngles({30, 0, 0});  // tilted: its own up is not the world's
  o->AddComponent<GRCamRotate>();
  const Vector3 forward = o->transform().forward();
  engine.RunFrames(100, 1.0f / 30);  // the turn is per frame, whatever the frame time
  // The tilt stands on the left and the turn on the right, which makes the turn happen about the
  // tilted up axis. Swapped, the product would describe a turn about the world's up.
  const Quaternion expected = Quaternion::Euler({30, 0, 0}) *
                              Quaternion::Euler({0, 100 * GRCamRotate::kDegreesPerFrame, 0});
  // The hundred small turns are multiplied one after the other, so rounding adds up and an exact
  // match cannot be expected.
  EXPECT_LT(Quaternion::Angle(o->transform().rotation(), expected), 0.05f);
  // Without this, a step of 0 degrees would pass the check above with an object that never moved.
  EXPECT_NE(o->transform().forward(), forward);
}

TEST(BatchingUtility, MarksTheMeshesBelowItStaticAndAsksForNewBatches) {
  RegisterComponents();
  Engine engine;
  engine.scenes().Register("Props", Json::parse(R"({"objects": [
    {"name": "Loose", "components": [{"type": "MeshRenderer"}]},
    {"name": "Props", "components": [{"type": "BatchingUtility"}], "children": [
      {"name": "Rock", "components": [{"type": "MeshRenderer"}]},
      {"name": "Off", "active": false, "components": [{"type": "MeshRenderer"}]}]}]})"));
  // The count is taken before the load and the result is compared after it with no frame in
  // between, so the request must be made while the scene wakes.
  const int before = engine.application().static_batch_requests;
  ASSERT_TRUE(engine.scenes().LoadNow("Props"));
  EXPECT_GT(engine.application().static_batch_requests, before);
  const Transform& props = engine.Find("Props")->transform();
  EXPECT_TRUE(props.Find("Rock")->gameObject()->GetComponent<MeshRenderer>()->isStatic);
  // An inactive child is marked too, so it is already static if it is switched on later.
  EXPECT_TRUE(props.Find("Off")->gameObject()->GetComponent<MeshRenderer>()->isStatic);
  // Loose is a sibling of Props and not below it, so it must stay movable.
  EXPECT_FALSE(engine.Find("Loose")->GetComponent<MeshRenderer>()->isStatic);
}

}  // namespace
}  // namespace rl
