/*
 * Checks the camera selector against a small level made of a UI camera, a label, a button and a
 * row of rigs. The fixture builds that level in one load and steps it once, so each test begins
 * with a rig already chosen. Clicks, the C key and direct calls then move the choice along, and
 * the tests read it back from the rigs' active flags, the label text and the stored CAM
 * preference. The preference outlives a restart while the scene does not, so a test that restarts
 * must build again before using any pointer.
 */
#include "cameras/cam_selecter.h"

#include <string>
#include <vector>

#include "cameras/cam_select_button.h"
#include "garage/preference_keys.h"
#include "platform/engine/layers.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class CamSelecterTest : public DriveFixture {
 protected:
  // A level's camera set-up as a scene load builds it: the UI camera, the "cam_name" label,
  // the rigs (each with its camera on the first child) and the selector, all woken together.
  CamSelecter* Build(const std::vector<std::string>& rigs) {
    engine().BeginLoad();
    GameObject* ui = engine().CreateGameObject("UI Camera");
    ui->set_layer(LayerMask::NameToLayer("UI"));
    ui_camera_ = ui->AddComponent<Camera>();
    ui_camera_->cullingMask = 1u << LayerMask::NameToLayer("UI");
    ui_camera_->depth = 10;
    label_ = engine().CreateGameObject(CamSelecter::kLabelObject)->AddComponent<UILabel>();
    button_ = engine().CreateGameObject("CamButton")->AddComponent<CamSelectButton>();
    CamSelecter* selecter = engine().CreateGameObject("CamSelecter")->AddComponent<CamSelecter>();
    for (const std::string& name : rigs) {
      GameObject* rig = engine().CreateGameObject(name);
      Camera* cam = engine().CreateGameObject("Cam", &rig->transform())->AddComponent<Camera>();
      // The complement of the UI camera's mask, so no layer is drawn by both cameras.
      cam->cullingMask = ~ui_camera_->cullingMask;
      cam->renderType = CameraRenderType::kOverlay;  // InitURP must fix what the scene got wrong
      // The list is filled before EndLoad, so the selector wakes with its rigs already known.
      selecter->camList.emplace_back(rig);
    }
    engine().EndLoad();
    Step();
    return selecter;
  }
  // Which rigs are active, as "100".
  static std::string Active(const CamSelecter& s) {
    std::string out;
    for (const auto& rig : s.camList) out += rig->activeSelf() ? "1" : "0";
    return out;
  }

  Camera* ui_camera_ = nullptr;
  UILabel* label_ = nullptr;
  CamSelectButton* button_ = nullptr;
};

TEST_F(CamSelecterTest, OpensOnTheStoredRigAndTheButtonCyclesAndStores) {
  struct Case {
    const char* name;
    // Minus one means the key is never written, which is why the negative case uses -7.
    int stored;  // -1: fresh install
    int rigs;
    const char* after_start;
    std::vector<const char*> after_clicks;  // active rigs after each click
    std::vector<int> stored_after;
  };
  // A click stores (index + 1) modulo the rig count: with three rigs, 2 goes to 0. An index out of
  // range opens the first rig instead of wrapping: 5 with three rigs gives "100", where 5 modulo 3
  // would give "001".
  const Case cases[] = {
      {"fresh install", -1, 3, "100", {"010", "001", "100"}, {1, 2, 0}},
      {"three rigs, CAM 2", 2, 3, "001", {"100", "010"}, {0, 1}},
      {"one rig", 0, 1, "1", {"1", "1"}, {0, 0}},
      {"stored index beyond this scene's rigs", 5, 3, "100", {"010"}, {1}},
      {"negative stored index", -7, 2, "10", {"01"}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preferences survive Restart, so the fresh install case has to stay first in the table; the
    // later ones each overwrite CAM before building.
    Restart();
    if (c.stored != -1) PreferenceKeys::CAM.Set(c.stored);
    std::vector<std::string> names;
    for (int i = 0; i < c.rigs; ++i) names.push_back("Rig" + std::to_string(i));
    CamSelecter* s = Build(names);
    EXPECT_EQ(Active(*s), c.after_start);
    EXPECT_EQ(label_->text, names[static_cast<size_t>(s->camIndex)]);
    // Starting never writes the key.
    EXPECT_EQ(prefs().HasKey("CAM"), c.stored != -1);
    for (size_t i = 0; i < c.after_clicks.size(); ++i) {
      button_->OnClick();
      EXPECT_EQ(Active(*s), c.after_clicks[i]) << "click " << i;
      EXPECT_EQ(label_->text, names[static_cast<size_t>(s->camIndex)]);
      // The default of -99 matches no expected index, so a missing key cannot pass for a stored
      // one.
      EXPECT_EQ(prefs().GetInt("CAM", -99), c.stored_after[i]);
    }
  }
}

TEST_F(CamSelecterTest, TheCKeyCyclesLikeATapOnTheDesktop) {
  CamSelecter* s = Build({"Chase", "Close", "Far"});
  ScriptedInput keys;
  engine().input().set_source(&keys);
  keys.KeyDown(KeyCode::kC);
  Step();
  EXPECT_EQ(Active(*s), "010");
  Step(3);  // held, not pressed again
  EXPECT_EQ(Active(*s), "010");
  // Release and new press fall in the same frame and must still count as one fresh press.
  keys.KeyUp(KeyCode::kC);
  keys.KeyDown(KeyCode::kC);
  Step();
  EXPECT_EQ(Active(*s), "001");
  // The source is a local of this test, so the engine must drop its pointer before it goes out of
  // scope.
  engine().input().set_source(nullptr);
}

TEST_F(CamSelecterTest, TheChoiceSurvivesARestartOfTheGame) {
  CamSelecter* s = Build({"Chase", "Close", "Far"});
  s->NextCam();
  s->NextCam();
  Restart();
  s = Build({"Chase", "Close", "Far"});
  EXPECT_EQ(Active(*s), "001");
  EXPECT_EQ(label_->text, "Far");
}

TEST_F(CamSelecterTest, EveryRigCameraDrawsTheSceneWithTheUICameraStackedOnTop) {
  CamSelecter* s = Build({"A", "B"});
  EXPECT_EQ(ui_camera_->renderType, CameraRenderType::kOverlay);
  const std::vector<Camera*> cams = s->GetScaneCams();
  ASSERT_EQ(cams.size(), 2u);
  for (Camera* cam : cams) {
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->renderType, CameraRenderType::kBase);
    ASSERT_EQ(cam->cameraStack.size(), 1u);
    EXPECT_EQ(cam->cameraStack[0].get(), ui_camera_);
  }
  // A second pass replaces the stack rather than growing it.
  s->InitURP();
  EXPECT_EQ(cams[0]->cameraStack.size(), 1u);
}

TEST_F(CamSelecterTest, ListensWhileDisabledAndStopsWhenDestroyed) {
  CamSelecter* s = Build({"A", "B"});
  s->gameObject()->SetActive(false);
  button_->OnClick();
  EXPECT_EQ(Active(*s), "01");
  // The event is static and shared by all buttons, so a subscription left behind would outlast
  // this selector. The step lets the destruction finish before the subscribers are checked.
  engine().Destroy(s->gameObject());
  Step();
  EXPECT_FALSE(CamSelectButton::_ChangeCam.HasSubscribers());
  button_->OnClick();  // nobody listens: nothing happens, nothing breaks
}

}  // namespace
}  // namespace rl::testing
