// A pad-only player in a generated challenge level: the pause and success panels take the arrows
// and Return, so the keys alone continue, go to the menu or on to the next level.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/game_app.h"
#include "garage/game_db_fixture.h"
#include "levels/gui_level_manager.h"
#include "levels/scene_loader.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/menu_focus.h"

namespace rl::testing {
namespace {

constexpr float kFrame = 0.02f;

class LevelPanelsFocusTest : public GameDBFixture {
 protected:
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    settings_.content_dir = RL_BUILD_CONTENT_DIR;
    Restart();
    engine_->input().set_source(&input_);
    SceneLoader::_levelNo = 1;
    ASSERT_TRUE(engine_->scenes().LoadNow("T1_01"));
    engine_->RunFrames(5, kFrame);
    manager_ = engine_->FindObjectOfType<GUILevelManager>();
    ASSERT_NE(manager_, nullptr);
  }
  void Press(KeyCode key) {
    input_.KeyDown(key);
    engine_->Frame(kFrame);
    input_.KeyUp(key);
    engine_->RunFrames(20, kFrame);
  }
  // Arrows toward the panel's button `name` until the panel's focus is on it.
  void FocusOn(GameObject* panel, const std::string& name) {
    MenuFocus* focus = panel->GetComponent<MenuFocus>();
    ASSERT_NE(focus, nullptr) << panel->name() << " has no focus of its own";
    if (!focus->shown()) Press(KeyCode::kDownArrow);
    GameObject* target = panel->transform().Find(name)->gameObject();
    for (int i = 0; i < 8 && focus->focused() != target; ++i) {
      ASSERT_NE(focus->focused(), nullptr);
      const Vector3 d = target->transform().position() - focus->focused()->transform().position();
      Press(std::fabs(d.x) > std::fabs(d.y) ? (d.x > 0 ? KeyCode::kRightArrow : KeyCode::kLeftArrow)
                                            : (d.y > 0 ? KeyCode::kUpArrow : KeyCode::kDownArrow));
    }
    ASSERT_EQ(focus->focused(), target);
  }
  std::string Active() const { return engine_->scenes().active().name; }

  ScriptedInput input_;
  GUILevelManager* manager_ = nullptr;
};

TEST_F(LevelPanelsFocusTest, KeysAloneContinueFromThePauseAndLeaveForTheMenu) {
  // The level's own UI root has no focus: there the arrows steer.
  EXPECT_EQ(engine_->Find("UI Root")->GetComponent<MenuFocus>(), nullptr);
  GameObject* pause = manager_->panelPause.get();
  manager_->Click_Pause();
  engine_->RunFrames(2, kFrame);
  ASSERT_TRUE(pause->activeInHierarchy());
  FocusOn(pause, "ContinueButton");
  Press(KeyCode::kReturn);
  EXPECT_FALSE(pause->activeInHierarchy());

  manager_->Click_Pause();
  engine_->RunFrames(2, kFrame);
  FocusOn(pause, "MainButton");
  Press(KeyCode::kReturn);
  engine_->RunFrames(30, kFrame);
  EXPECT_EQ(Active(), "Main");
}

TEST_F(LevelPanelsFocusTest, KeysAloneGoOnFromTheSuccessPanel) {
  GameObject* success = manager_->panelSuccess.get();
  success->SetActive(true);  // as the finish line shows it
  engine_->RunFrames(2, kFrame);
  FocusOn(success, "NextButton");
  Press(KeyCode::kReturn);
  engine_->RunFrames(30, kFrame);
  EXPECT_EQ(Active(), "T1_02");
}

}  // namespace
}  // namespace rl::testing
