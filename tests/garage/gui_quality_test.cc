/*
 * Clicks the quality button through low, medium, high and automatic, and checks that the stored
 * number, the label and the tier system agree after each click. The tier system is added before
 * the button's first frame, and both preferences are filled beforehand to show how old values are
 * treated.
 */
#include "garage/gui_quality.h"

#include <memory>

#include "garage/game_db_fixture.h"
#include "platform/engine/quality_tiers.h"

namespace rl::testing {
namespace {

using GUIQualityTest = GameDBFixture;

TEST_F(GUIQualityTest, EachClickStepsTheChoiceKeepsItAndForcesTheTierAtOnce) {
  auto* tiers = engine_->AddSystem(std::make_unique<QualityTiers>(std::nullopt, std::nullopt));
  prefs().SetInt("QUALITY", 7);       // out of range: read as automatic
  prefs().SetInt("QUALITY_AUTO", 1);  // an earlier automatic choice
  GameObject* button = engine_->CreateGameObject("Quality");
  GUIQuality* gui = button->AddComponent<GUIQuality>();
  gui->label = engine_->CreateGameObject("Label", &button->transform())->AddComponent<UILabel>();
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(gui->label->key, "QUALITY_AUTO");
  struct Step {
    int stored;
    const char* key;
    bool automatic;
    QualityTier tier;
  };
  const Step steps[] = {
      {0, "QUALITY_LOW", false, QualityTier::kLow},
      {1, "QUALITY_MEDIUM", false, QualityTier::kMedium},
      {2, "QUALITY_HIGH", false, QualityTier::kHigh},
      {-1, "QUALITY_AUTO", true, QualityTier::kHigh},
      {0, "QUALITY_LOW", false, QualityTier::kLow},
  };
  // The stored 7 counts as automatic, so the first click goes to low. No frame runs between
  // clicks, so each tier must be in force when the click returns.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    gui->ClickQuality();
    EXPECT_EQ(prefs().GetInt("QUALITY", -9), s.stored);
    EXPECT_EQ(gui->label->key, s.key);
    EXPECT_EQ(tiers->automatic(), s.automatic);
    EXPECT_EQ(tiers->tier(), s.tier);
  }
  EXPECT_EQ(prefs().GetInt("QUALITY_AUTO", -9), -1) << "automatic again measures afresh";
}

}  // namespace
}  // namespace rl::testing
