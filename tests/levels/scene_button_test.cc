// The way round the game as it stands: the main menu's test-drive button opens the test course,
// whose back key (or its Menu button) returns to the menu.

#include "levels/scene_button.h"

#include "core/log.h"
#include "garage/gui_button.h"
#include "levels/scene_loader.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class SceneButtonTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    engine().input().set_source(&input_);
  }
  // Frames until the scene is `name`, at most ten seconds of them.
  bool ArriveAt(const std::string& name) {
    for (int i = 0; i < 500 && engine().scenes().active().name != name; ++i) Step();
    return engine().scenes().active().name == name;
  }
  ScriptedInput input_;
};

TEST_F(SceneButtonTest, TheMenuLeadsToTheTestCourseWhosePausePanelLeadsBack) {
  ASSERT_TRUE(engine().scenes().LoadNow("Main"));
  Step(40);  // the garage's loading delay
  // "Start" below the vehicle leads to the mode page, whose test-drive button is at the bottom.
  for (const Vector2 at : {Vector2{640, 80}, Vector2{640, 130}}) {
    input_.TouchDown(0, at);
    Step();
    input_.TouchUp(0, at);
    Step(20);
  }
  ASSERT_TRUE(ArriveAt("DriveTest"));
  Step();  // the course spawns its vehicle as it starts
  ASSERT_NE(engine().Find(SceneLoader::active_car.get()), nullptr)
      << "the vehicle the garage showed";

  // The back key pauses the course; the pause panel's Menu leads back.
  input_.KeyDown(KeyCode::kEscape);
  Step();
  input_.KeyUp(KeyCode::kEscape);
  const Transform* pause = engine().Find("UI Root")->transform().Find("PausePanel");
  ASSERT_NE(pause, nullptr);
  ASSERT_TRUE(pause->gameObject()->activeSelf());
  EXPECT_EQ(engine().scenes().active().name, "DriveTest");
  pause->Find("MainButton")->gameObject()->GetComponent<GUIButton>()->ClickDelay();
  ASSERT_TRUE(ArriveAt("Main"));
  // Back on the menu the same key asks before quitting instead.
  Step(40);
  const Transform* popup = engine().Find("UI Root")->transform().Find("ExitPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->gameObject()->activeSelf());
  input_.KeyDown(KeyCode::kEscape);
  Step();
  EXPECT_TRUE(popup->gameObject()->activeSelf());
  EXPECT_EQ(engine().scenes().active().name, "Main");
}

TEST_F(SceneButtonTest, AButtonWithoutASceneSaysSoAndOpensNothing) {
  auto* button = engine().CreateGameObject("Broken")->AddComponent<SceneButton>();
  ScopedLogCapture log;
  button->Open();
  EXPECT_TRUE(log.sink().Contains("SceneButton on Broken has no scene to open"));
  EXPECT_FALSE(SceneLoader::openlevelname || SceneLoader::gomain);
}

}  // namespace
}  // namespace rl::testing
