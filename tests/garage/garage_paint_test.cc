// Paint in the real garage: a swatch repaints the shown vehicle's paint and nothing else, is
// kept for that vehicle, and the vehicle comes to a level in that colour.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/game_app.h"
#include "garage/game_db_fixture.h"
#include "garage/garage.h"
#include "garage/gui_button.h"
#include "levels/scene_loader.h"
#include "platform/engine/scene_manager.h"
#include "vehicle/car_color_palet.h"

namespace rl::testing {
namespace {

constexpr float kFrame = 0.02f;

class GaragePaintTest : public GameDBFixture {
 protected:
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    settings_.content_dir = RL_BUILD_CONTENT_DIR;
    Restart();
  }
  // The colours of every material of the vehicle's painted renderers, by material name.
  static std::multimap<std::string, Color> Colours(const CarColorPalet& paint) {
    std::multimap<std::string, Color> out;
    for (const Handle<MeshRenderer>& r : paint.carBody)
      for (const Material& m : r->materials) out.emplace(m.name, m.color());
    return out;
  }
};

TEST_F(GaragePaintTest, ASwatchPaintsTheShownVehicleAndTheLevelBuildsItSo) {
  ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
  engine_->RunFrames(45, kFrame);
  Garage* garage = engine_->FindObjectOfType<Garage>();
  ASSERT_NE(garage, nullptr);
  garage->clickNext();
  ASSERT_EQ(SceneLoader::active_car.get(), "Jeep_03");
  const CarColorPalet* shown = garage->carList[1].car->GetComponent<CarColorPalet>();
  const CarColorPalet* other = garage->carList[0].car->GetComponent<CarColorPalet>();
  const auto before = Colours(*shown);
  ASSERT_EQ(before.count("Paint"), 1u) << "the Jeep's model names its paint";
  ASSERT_GT(before.size(), 1u);

  Transform* swatch = engine_->Find("UI Root")->transform().Find("GameGui/Page_01/Paint/Swatch3");
  ASSERT_NE(swatch, nullptr);
  swatch->gameObject()->GetComponent<GUIButton>()->OnClick();
  engine_->RunFrames(20, kFrame);

  const Color picked = shown->ColorPalet[3].ToColor();
  EXPECT_EQ(prefs().GetInt("Jeep_03_BaseColor", -1), 3);
  EXPECT_FALSE(prefs().HasKey("Trail_Buggy_BaseColor")) << "only the shown vehicle takes it";
  for (const auto& [name, colour] : Colours(*shown))
    EXPECT_EQ(colour, name == "Paint" ? picked : before.find(name)->second) << name;
  EXPECT_NE(Colours(*other).begin()->second, picked);

  Restart();  // a new run, straight into a level with the Jeep
  SceneLoader::active_car = "Jeep_03";
  ASSERT_TRUE(engine_->scenes().LoadNow("T1_01"));
  engine_->RunFrames(2, kFrame);
  const GameObject* spawned = engine_->Find("Jeep_03");
  ASSERT_NE(spawned, nullptr);
  const auto colours = Colours(*spawned->GetComponent<CarColorPalet>());
  ASSERT_EQ(colours.count("Paint"), 1u);
  EXPECT_EQ(colours.find("Paint")->second, picked);
}

}  // namespace
}  // namespace rl::testing
