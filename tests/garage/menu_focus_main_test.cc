// A pad-only player on the real menu: keys alone pick a vehicle, buy it, start and open level 1.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/game_app.h"
#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "garage/garage.h"
#include "garage/gui_purchase_dialog.h"
#include "levels/scene_loader.h"
#include "platform/engine/input.h"
#include "platform/ui/menu_focus.h"

namespace rl::testing {
namespace {

class MenuFocusMainTest : public GameDBFixture {
 protected:
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    settings_.content_dir = RL_BUILD_CONTENT_DIR;
    Restart();
    engine_->input().set_source(&input_);
  }
  GameObject* Ui(const std::string& path) const {
    Transform* t = engine_->Find("UI Root")->transform().Find(path);
    return t ? t->gameObject() : nullptr;
  }
  void Press(KeyCode key) {
    input_.KeyDown(key);
    engine_->Frame(kFrame);
    input_.KeyUp(key);
    engine_->RunFrames(20, kFrame);  // past a GUIButton's delay and any page fade
  }
  // Arrows toward target until the focus is on it, as a player watching the frame would.
  void FocusOn(const std::string& path) {
    GameObject* target = Ui(path);
    ASSERT_NE(target, nullptr) << path;
    for (int i = 0; i < 12 && focus_->focused() != target; ++i) {
      ASSERT_NE(focus_->focused(), nullptr) << path;
      const Vector3 d = target->transform().position() - focus_->focused()->transform().position();
      Press(std::fabs(d.x) > std::fabs(d.y) ? (d.x > 0 ? KeyCode::kRightArrow : KeyCode::kLeftArrow)
                                            : (d.y > 0 ? KeyCode::kUpArrow : KeyCode::kDownArrow));
    }
    ASSERT_EQ(focus_->focused(), target) << "the arrows never reach " << path;
  }

  static constexpr float kFrame = 0.02f;
  ScriptedInput input_;
  MenuFocus* focus_ = nullptr;
};

TEST_F(MenuFocusMainTest, KeysAlonePickBuyAndStartAVehicleAndOpenTheFirstLevel) {
  ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
  engine_->RunFrames(45, kFrame);
  Garage* garage = engine_->FindObjectOfType<Garage>();
  focus_ = engine_->Find("UI Root")->GetComponent<MenuFocus>();
  ASSERT_NE(garage, nullptr);
  ASSERT_NE(focus_, nullptr);
  const int coins = GameDB::instance->_GetCoin();

  Press(KeyCode::kDownArrow);  // shows the frame
  ASSERT_TRUE(focus_->shown());
  FocusOn("GameGui/Page_01/Right");
  Press(KeyCode::kReturn);
  ASSERT_EQ(garage->carIndex, 1);
  ASSERT_TRUE(Ui("GameGui/Page_01/Purchase")->activeSelf());

  FocusOn("GameGui/Page_01/Purchase");
  Press(KeyCode::kReturn);
  ASSERT_TRUE(GUIPurchaseDialog::AnyOpen());
  // The dialog holds the focus: no arrow leaves it.
  for (KeyCode key : {KeyCode::kDownArrow, KeyCode::kLeftArrow, KeyCode::kUpArrow}) {
    Press(key);
    EXPECT_TRUE(focus_->focused()->transform().IsChildOf(Ui("PurchaseDialog")->transform()));
  }
  FocusOn("PurchaseDialog/Box/Confirm");
  Press(KeyCode::kReturn);
  EXPECT_FALSE(GUIPurchaseDialog::AnyOpen());
  EXPECT_EQ(GameDB::instance->_GetCoin(), coins - garage->carList[1].price);
  ASSERT_TRUE(Ui("GameGui/Page_01/Start")->activeSelf());

  FocusOn("GameGui/Page_01/Start");
  Press(KeyCode::kReturn);
  ASSERT_TRUE(Ui("GameGui/Page_02")->activeSelf());
  FocusOn("GameGui/Page_02/Challenge");
  Press(KeyCode::kReturn);
  ASSERT_TRUE(Ui("GameGui/Page_03")->activeSelf());
  FocusOn("GameGui/Page_03/Grid/Page1/Level1");
  SceneLoader::_levelNo = 0;
  Press(KeyCode::kReturn);  // the loader takes the request at once
  EXPECT_EQ(SceneLoader::_levelNo.get(), 1);
}

}  // namespace
}  // namespace rl::testing
