// The challenge page of the main menu as a player meets it: the Challenge button opens it on the
// page of the highest open level, the arrows page through all 250 levels, an open level's button
// asks for its level, and the back key returns to the menu without asking to quit.

#include "levels/gui_level_grid.h"

#include "garage/game_db.h"
#include "levels/gui_level_button.h"
#include "levels/scene_loader.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/ui_panel.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class LevelGridTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    engine().input().set_source(&input_);
  }
  void Tap(Vector2 screen) {
    input_.TouchDown(0, screen);
    Step();
    input_.TouchUp(0, screen);
    Step(20);  // past the buttons' quarter-second delay
  }
  GameObject* Child(const char* path) {
    Transform* t = engine().Find("UI Root")->transform().Find(path);
    return t ? t->gameObject() : nullptr;
  }
  ScriptedInput input_;
};

TEST_F(LevelGridTest, TheChallengePageListsEveryLevelAndOpensTheOpenOnes) {
  ASSERT_TRUE(engine().scenes().LoadNow("Main"));
  Step(2);
  ASSERT_NE(GameDB::instance.get(), nullptr);
  GameDB::instance->_SetLevel(57);  // levels 1 to 57 are open
  Restart();
  engine().input().set_source(&input_);
  ASSERT_TRUE(engine().scenes().LoadNow("Main"));
  Step(40);  // the garage shows its first page after its loading delay

  Tap({640, 80});   // "Start" below the vehicle, to the mode page
  Tap({430, 510});  // "Challenge", top left of the modes
  GameObject* page = Child("GameGui/Page_03");
  ASSERT_TRUE(page && page->activeSelf());
  EXPECT_EQ(Child("GameGui/Page_01")->GetComponent<UIPanel>()->alpha, 0.0f);
  auto* grid = Child("GameGui/Page_03/Grid")->GetComponent<GUILevelGrid>();
  EXPECT_EQ(grid->pageCount(), 5);
  EXPECT_EQ(grid->page(), 1) << "opens on the page of level 57";
  EXPECT_EQ(Child("GameGui/Page_03/PageLabel")->GetComponent<UILabel>()->text, "51-100");
  EXPECT_EQ(Child("GameGui/Page_03/Progress")->GetComponent<UILabel>()->text, "250/57");

  // Every level has its button, numbered as it wakes with its page; 57 is open, 58 is not.
  const auto button = [&](int level) {
    const int page_no = (level - 1) / 50 + 1;
    Transform* t =
        grid->transform().Find("Page" + std::to_string(page_no) + "/Level" + std::to_string(level));
    return t ? t->gameObject()->GetComponent<GUILevelButton>() : nullptr;
  };
  ASSERT_NE(button(250), nullptr);
  EXPECT_EQ(button(57)->lvNumber->text, "57");
  EXPECT_TRUE(button(57)->clickEn);
  EXPECT_FALSE(button(58)->clickEn);

  for (int i = 0; i < 6; ++i) grid->NextPage();
  EXPECT_EQ(grid->page(), 4);
  EXPECT_EQ(Child("GameGui/Page_03/PageLabel")->GetComponent<UILabel>()->text, "201-250");
  for (int i = 0; i < 6; ++i) grid->PrevPage();
  EXPECT_EQ(grid->page(), 0);
  Step(2);  // the first page wakes and sizes its touch areas
  EXPECT_EQ(button(7)->lvNumber->text, "07");

  // Back twice: to the mode page, then the vehicle page at full alpha; neither press asks to quit.
  const auto back = [&] {
    input_.KeyDown(KeyCode::kEscape);
    Step();
    input_.KeyUp(KeyCode::kEscape);
    Step();
  };
  back();
  EXPECT_FALSE(page->activeSelf());
  EXPECT_TRUE(Child("GameGui/Page_02")->activeSelf());
  back();
  EXPECT_FALSE(Child("GameGui/Page_02")->activeSelf());
  EXPECT_EQ(Child("GameGui/Page_01")->GetComponent<UIPanel>()->alpha, 1.0f);
  EXPECT_FALSE(Child("ExitPopup")->activeSelf());

  // An open level's button opens it (a stand-in scene: the real ones are generated at build).
  engine().scenes().Register("T1_01", Json{{"objects", Json::array()}});
  Tap({640, 80});
  Tap({430, 510});
  Step(2);
  Tap({640 - 504, 360 + 154});  // level 01, top left of the first page
  for (int i = 0; i < 200 && engine().scenes().active().name != "T1_01"; ++i) Step();
  EXPECT_EQ(engine().scenes().active().name, "T1_01");
  EXPECT_EQ(SceneLoader::_levelNo, 1);
}

}  // namespace
}  // namespace rl::testing
