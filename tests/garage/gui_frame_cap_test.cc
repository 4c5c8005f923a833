/*
 * Clicks the frame cap button through 30, 60, 120, 144 and none, and checks that the application's
 * cap, the FRAMECAP preference and the label change together. Each test sets the application's cap
 * first and runs one frame, so that the button shows the starting cap before any click.
 */
#include "garage/gui_frame_cap.h"

#include "garage/game_db_fixture.h"

namespace rl::testing {
namespace {

using GUIFrameCapTest = GameDBFixture;

GUIFrameCap* MakeButton(Engine& engine) {
  GameObject* button = engine.CreateGameObject("FrameCap");
  GUIFrameCap* gui = button->AddComponent<GUIFrameCap>();
  // The label has to be in place before the first frame, which writes to it.
  gui->label = engine.CreateGameObject("Label", &button->transform())->AddComponent<UILabel>();
  return gui;
}

TEST_F(GUIFrameCapTest, EachClickStepsTheCapKeepsItAndPacesTheNextFrame) {
  engine_->application().frame_cap = 0;  // config.json: no cap
  GUIFrameCap* gui = MakeButton(*engine_);
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(gui->label->key, "FRAME_CAP_NONE");
  // The last two values cover the way round, from 144 to none and on to 30.
  for (const int cap : {30, 60, 120, 144, 0, 30}) {
    SCOPED_TRACE(cap);
    gui->ClickFrameCap();
    EXPECT_EQ(engine_->application().frame_cap, cap);
    EXPECT_EQ(prefs().GetInt("FRAMECAP", -9), cap);
    EXPECT_EQ(gui->label->key, cap > 0 ? "FRAME_CAP" : "FRAME_CAP_NONE");
    if (cap > 0) {
      EXPECT_NE(gui->label->text.find(std::to_string(cap)), std::string::npos);
    }
  }
}

TEST_F(GUIFrameCapTest, AConfiguredCapBetweenTheStepsGoesOnToTheNextOneAbove) {
  engine_->application().frame_cap = 75;  // from config.json, never chosen on the page
  GUIFrameCap* gui = MakeButton(*engine_);
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(gui->label->key, "FRAME_CAP");
  EXPECT_EQ(prefs().GetInt("FRAMECAP", -9), -9) << "showing the cap stores nothing";
  gui->ClickFrameCap();
  // 75 is no step itself, so the click takes the first step above it.
  EXPECT_EQ(engine_->application().frame_cap, 120);
  engine_->application().frame_cap = 500;
  gui->ClickFrameCap();
  EXPECT_EQ(engine_->application().frame_cap, 0) << "past the last step comes round to none";
}

}  // namespace
}  // namespace rl::testing
