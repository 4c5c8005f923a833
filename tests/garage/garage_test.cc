// The garage as the player meets it: the real "Main" scene on a fresh data folder.

#include "garage/garage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/log.h"
#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "garage/gui_setting.h"
#include "garage/paid_mode_control.h"
#include "garage/preference_keys.h"
#include "levels/scene_loader.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_sprite.h"
#include "vehicle/car_damage.h"

namespace rl::testing {
namespace {

// Opens the "Main" scene on a fresh data folder, presses the garage's own handlers, and reads the
// outcome from the vehicle list, the UI tree, the stored preferences and the loader's static
// state. Each test goes through OpenMain, which may be called again within a test to come back to
// the menu, and looks widgets up by path with Ui. The chosen vehicle, mission mode and the
// vehicle-change event are static, so they outlast a single garage object. This listener records
// the names that event announces, in order.
struct ShownCar : Tracked {
  std::vector<std::string> names;
  void Garage__OnChangeCurrentCar(std::string name) { names.push_back(std::move(name)); }
};

class GarageTest : public GameDBFixture {
 protected:
  // The base SetUp assigns content_dir itself and starts an engine, so the other content folder
  // can only be set afterwards, and it takes a Restart to build an engine from it. Component types
  // are registered before either engine exists.
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    settings_.content_dir = RL_BUILD_CONTENT_DIR;  // with the generated engine sounds
    Restart();
  }
  // Opens "Main" and runs past the garage's loading delay.
  Garage* OpenMain() {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    // After a failed load this still returns, so callers check the pointer for null.
    EXPECT_TRUE(engine_->scenes().LoadNow("Main"));
    engine_->RunFrames(45);
    return engine_->FindObjectOfType<Garage>();
  }
  // The path is relative to "UI Root", which must already exist, so call OpenMain first. Inactive
  // objects are found too, which lets tests check that a page or button is hidden.
  GameObject* Ui(const std::string& path) const {
    Transform* t = engine_->Find("UI Root")->transform().Find(path);
    return t ? t->gameObject() : nullptr;
  }
  float Page1Alpha() const { return Ui("GameGui/Page_01")->GetComponent<UIPanel>()->alpha; }
  // Destroyed objects can still be in the engine's list, so they are skipped. Inactive ones count,
  // so a hidden duplicate would show up.
  int DatabaseCount() const {
    int n = 0;
    for (const auto& o : engine_->objects())
      if (!o->destroyed() && o->name() == "DATABASE") ++n;
    return n;
  }
};

TEST_F(GarageTest, AFirstStartShowsTheFirstVehicleReadyToDriveWithTheStartingCoins) {
  ShownCar shown;
  // Subscribed before the scene loads, so that the announcement made while the garage starts is
  // caught.
  Garage::_OnChangeCurrentCar.Add(&shown, &ShownCar::Garage__OnChangeCurrentCar);
  Garage* garage = OpenMain();
  ASSERT_NE(garage, nullptr);
  ASSERT_FALSE(garage->carList.empty());
  EXPECT_NE(garage->SettingPage.get(), nullptr);
  EXPECT_EQ(DatabaseCount(), 1);
  EXPECT_EQ(PreferenceKeys::FIN.Get(), 1);
  EXPECT_FALSE(Ui("FakeLoading")->activeSelf());
  EXPECT_EQ(Page1Alpha(), 1.0f);

  const GameObject* car = garage->carList[0].car.get();
  EXPECT_TRUE(car->activeSelf());
  EXPECT_EQ(SceneLoader::active_car.get(), car->name());
  // Comparing the whole list also proves that the start announces the vehicle exactly once.
  EXPECT_EQ(shown.names, std::vector<std::string>{car->name()});
  // The starter costs nothing: its start control shows, no buy control.
  EXPECT_EQ(garage->carList[0].price, 0);
  EXPECT_TRUE(Ui("GameGui/Page_01/Start")->activeSelf());
  EXPECT_FALSE(Ui("GameGui/Page_01/Purchase")->activeSelf());
  EXPECT_EQ(Ui("GameGui/Page_01/Coins/Label")->GetComponent<UILabel>()->text, "65,000");
  EXPECT_EQ(Ui("GameGui/Page_01/LevelBonus")->GetComponent<UILabel>()->text,
            "+" + std::to_string(car->GetComponent<CarDamage>()->LevelBonus));
  // Every other vehicle of the line-up waits off the stand, each with its own name and price.
  for (size_t i = 1; i < garage->carList.size(); ++i) {
    EXPECT_FALSE(garage->carList[i].car->activeSelf());
    // Strictly rising from the starter's 0, so each later vehicle has a price above zero and no
    // two prices are equal.
    EXPECT_GT(garage->carList[i].price, garage->carList[i - 1].price);
  }
  // The event is static while the listener is a local, so the listener is taken off before it goes
  // out of scope.
  Garage::_OnChangeCurrentCar.Remove(&shown, &ShownCar::Garage__OnChangeCurrentCar);
}

// A locked paid entry shows its name and its price plate side by side: no shown label of the
// entry reaches into the plate (boxes in the entry's own units).
TEST_F(GarageTest, ALockedPaidEntryShowsItsNameBesideThePricePlate) {
  ASSERT_NE(OpenMain(), nullptr);
  for (const char* page : {"GameGui/Page_02", "GameGui/Page_04", "GameGui/Page_05"})
    Ui(page)->SetActive(true);  // the entries take their look as their page opens
  engine_->RunFrames(2);
  struct Box {
    float left, right;
  };
  // Adds up local x offsets from the object to just below the entry, then spreads the width evenly
  // around that centre. An object at x 40 in a parent at x 100, 60 wide, gives [110, 170]. Scale
  // is not taken into account.
  auto box = [](const GameObject* o, const Transform* entry, float width) {
    float x = 0;
    for (const Transform* t = &o->transform(); t && t != entry; t = t->parent())
      x += t->localPosition().x;
    return Box{x - width / 2, x + width / 2};
  };
  int entries = 0;
  for (const auto& o : engine_->objects()) {
    const PaidModeControl* paid = o->destroyed() ? nullptr : o->GetComponent<PaidModeControl>();
    if (!paid) continue;
    SCOPED_TRACE(o->name());
    ++entries;
    const Transform* entry = &o->transform();
    const Transform* buy = entry->Find("Lock/Buy");
    ASSERT_NE(buy, nullptr);
    ASSERT_TRUE(buy->gameObject()->activeInHierarchy()) << "nothing is bought on a first start";
    const Box plate =
        box(buy->gameObject(), entry, buy->gameObject()->GetComponent<UISprite>()->width);
    int names = 0;
    // Labels under the plate itself are left out, since those are meant to lie on it; hidden ones
    // can't overlap anything the player sees.
    for (const auto& l : engine_->objects()) {
      const UILabel* label = l->destroyed() ? nullptr : l->GetComponent<UILabel>();
      if (!label || !l->activeInHierarchy() || !l->transform().IsChildOf(*entry) ||
          l->transform().IsChildOf(*buy))
        continue;
      ++names;
      const Box name = box(l.get(), entry, label->width);
      // Touching edges pass: a name ending at 110 beside a plate starting at 110 is fine.
      EXPECT_TRUE(name.right <= plate.left || name.left >= plate.right)
          << l->name() << " [" << name.left << ", " << name.right << "] under the plate ["
          << plate.left << ", " << plate.right << "]";
    }
    // Also keeps the overlap check from passing merely because no label was found.
    EXPECT_EQ(names, 1) << "the name shows once while locked";
  }
  // Without this count the test would pass on a scene with no paid entries at all.
  EXPECT_EQ(entries, 3);
}

TEST_F(GarageTest, TheArrowsWalkTheLineUpAndStopAtItsEnds) {
  ShownCar shown;
  Garage* garage = OpenMain();
  ASSERT_NE(garage, nullptr);
  Garage::_OnChangeCurrentCar.Add(&shown, &ShownCar::Garage__OnChangeCurrentCar);
  const int n = static_cast<int>(garage->carList.size());
  GameObject* left = Ui("GameGui/Page_01/Left");
  GameObject* right = Ui("GameGui/Page_01/Right");
  EXPECT_FALSE(left->activeSelf());
  EXPECT_EQ(right->activeSelf(), n > 1);

  garage->clickBack();  // already first: same vehicle, still stored and announced
  EXPECT_EQ(garage->carIndex, 0);
  // With three vehicles the presses land on 1, 2 and 2: the extra press stays on the last one, and
  // the index is stored after each press.
  for (int i = 1; i <= n; ++i) {  // one press past the last
    garage->clickNext();
    const int at = std::min(i, n - 1);
    EXPECT_EQ(garage->carIndex, at);
    EXPECT_EQ(PreferenceKeys::DEFCAR.Get(-1), at);
    for (int k = 0; k < n; ++k) EXPECT_EQ(garage->carList[k].car->activeSelf(), k == at);
    EXPECT_EQ(SceneLoader::active_car.get(), garage->carList[at].car->name());
  }
  // One announcement from clickBack and n from clickNext, including the press past the end. The
  // listener joined after OpenMain, so the one from loading isn't counted.
  EXPECT_EQ(shown.names.size(), static_cast<size_t>(n + 1));
  EXPECT_EQ(shown.names.back(), garage->carList[n - 1].car->name());
  EXPECT_FALSE(right->activeSelf());
  EXPECT_EQ(left->activeSelf(), n > 1);
  Garage::_OnChangeCurrentCar.Remove(&shown, &ShownCar::Garage__OnChangeCurrentCar);

  // Back from a level: the same vehicle, the same database object, mission mode cleared.
  GameDB* db = GameDB::instance.get();
  // Set to true first, so that finding it false below shows that opening the garage cleared it.
  GameDB::MissionMode = true;
  garage = OpenMain();
  EXPECT_EQ(garage->carIndex, n - 1);
  EXPECT_TRUE(garage->carList[n - 1].car->activeSelf());
  EXPECT_EQ(DatabaseCount(), 1);
  EXPECT_EQ(GameDB::instance.get(), db);
  EXPECT_FALSE(GameDB::MissionMode);

  // A stored index the line-up no longer has shows its last vehicle.
  PreferenceKeys::DEFCAR.Set(n + 5);
  // With three vehicles the stored index is 8 and the garage falls back to 2.
  garage = OpenMain();
  EXPECT_EQ(garage->carIndex, n - 1);
}

TEST_F(GarageTest, ThePageHandlersShowOnePageAtATime) {
  Garage* garage = OpenMain();
  ASSERT_NE(garage, nullptr);
  struct Case {
    void (Garage::*handler)();
    const char* name;
    float page1;
    std::vector<bool> pages_2_to_5;
  };
  // The order matters: all cases run on one garage, each starting from the page the previous one
  // left open, so a Back handler follows the handler that opened its page.
  const std::vector<Case> cases = {
      {&Garage::ClickPlayGame, "ClickPlayGame", 0, {true, false, false, false}},
      {&Garage::ClickMode_Challange, "ClickMode_Challange", 0, {false, true, false, false}},
      {&Garage::Back_Page_03, "Back_Page_03", 0, {true, false, false, false}},
      {&Garage::ClickMissions, "ClickMissions", 0, {false, false, true, false}},
      {&Garage::Back_Page_04, "Back_Page_04", 0, {true, false, false, false}},
      {&Garage::ClickRealMaps, "ClickRealMaps", 0, {false, false, false, true}},
      {&Garage::Back_Page_05, "Back_Page_05", 0, {true, false, false, false}},
      {&Garage::Back_Page_02, "Back_Page_02", 1, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    (garage->*c.handler)();
    // No frame runs between the handler and these checks, so the switch has to be complete when
    // the handler returns. Page 1 is judged by its alpha, the other pages by their active flag.
    EXPECT_EQ(Page1Alpha(), c.page1) << c.name;
    // The index is offset by two: p = 2 checks Page_04 against the third flag.
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(Ui("GameGui/Page_0" + std::to_string(p + 2))->activeSelf(), c.pages_2_to_5[p])
          << c.name << ", page " << p + 2;
  }
}

TEST_F(GarageTest, ModeHandlersOpenTheirScenesAndAMissingOneLeavesTheGarageRunning) {
  struct Case {
    void (Garage::*handler)();
    const char* scene;
    bool mission_mode;
  };
  const std::vector<Case> cases = {
      {&Garage::ClickMode_FreeDrive, "FreeDrive_1", false},
      {&Garage::ClickMode_FreeDrive_2, "FreeDrive_2", false},
      {&Garage::ClickLandSpace_01, "LandSpace_01", true},
      {&Garage::ClickLandSpace_02, "LandSpace_02", true},
      {&Garage::ClickLandSpace_03, "LandSpace_03", true},
      {&Garage::ClickBonus01, "BonusLevel_01", true},
      {&Garage::ClickBonus02, "BonusLevel_02", true},
      {&Garage::ClickBonus03, "BonusLevel_03", true},
      {&Garage::ClickTuning, "Tuning", false},
      {&Garage::ClickRealMaps_01, "Terrain_Real_Racecourse", false},
      {&Garage::ClickRealMaps_02, "Terrain_Real_Racecourse_2", false},
      {&Garage::ClickRealMaps_03, "Terrain_Real_Racecourse_3", false},
      {&Garage::ClickRealMaps_04, "Terrain_Real_Racecourse_4", false},
  };
  for (const Case& c : cases) {
    // Reopened for each case, since the previous one may have left for another scene. Opening the
    // garage also clears mission mode, so ClickTuning's false is not spoilt by the bonus level
    // before it.
    Garage* garage = OpenMain();
    ASSERT_NE(garage, nullptr);
    // Made anew after the garage has opened, so a scene name found in it comes from this case and
    // not from an earlier one.
    ScopedLogCapture log;
    (garage->*c.handler)();
    // The request and the mode are set as soon as the handler returns; the scene change itself
    // gets the frames below.
    EXPECT_EQ(SceneLoader::scenename.get(), c.scene);
    EXPECT_EQ(GameDB::MissionMode, c.mission_mode) << c.scene;
    engine_->RunFrames(10);
    // Decided at run time from the scenes present, so adding one of these scenes moves its case to
    // the stricter check without editing the table.
    if (engine_->scenes().Exists(c.scene)) {
      EXPECT_EQ(engine_->scenes().active().name, c.scene);
      continue;
    }
    // No such scene yet: the loader says so and the garage stays.
    EXPECT_TRUE(log.sink().Contains(c.scene)) << c.scene;
    EXPECT_EQ(engine_->scenes().active().name, "Main");
    EXPECT_NE(engine_->FindObjectOfType<Garage>(), nullptr);
  }
}

}  // namespace
}  // namespace rl::testing
