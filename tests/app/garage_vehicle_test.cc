// A scene opened from the command line drives the vehicle the garage would have sent.

#include "app/garage_vehicle.h"

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "garage/database_spawner.h"
#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "garage/preference_keys.h"

namespace rl::testing {
namespace {

class GarageVehicleTest : public GameDBFixture {
 protected:
  // Components are registered before the base fixture sets up; the cases below call the base SetUp
  // directly, so this is not repeated for each.
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
  }
};

// "Jeep_03" is passed as the fallback throughout, so a case that expects "Trail_Buggy" also proves
// that the fallback was not simply returned. Index 40 stands for the last vehicle, "Rock_Crawler",
// which is driven only once bought.
TEST_F(GarageVehicleTest, TheLastShownVehicleWhenOwnedOtherwiseTheStarter) {
  struct Case {
    const char* what;
    int shown;  // DEFCAR; -1 leaves it unset
    const char* bought;
    const char* drives;
  } cases[] = {
      {"a fresh data folder", -1, "", "Trail_Buggy"},
      {"a vehicle looked at but not bought", 1, "", "Trail_Buggy"},
      {"a bought vehicle", 1, "Jeep_03", "Jeep_03"},
      {"the starter shown after buying another", 0, "Jeep_03", "Trail_Buggy"},
      {"an index past the line-up, its last not bought", 40, "Jeep_03", "Trail_Buggy"},
      {"an index past the line-up, its last bought", 40, "Rock_Crawler", "Rock_Crawler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ends the fixture's previous set-up, so no case inherits the shown index or purchase of the
    // one before; the framework's own TearDown then closes the last case.
    TearDown();
    GameDBFixture::SetUp();
    if (c.shown >= 0) PreferenceKeys::DEFCAR.Set(c.shown);
    if (*c.bought) {
      GameObject* database = DatabaseSpawner::Spawn(*engine_, kDatabaseTemplate);
      ASSERT_NE(database, nullptr);
      database->GetComponent<GameDB>()->_PurchaseCar(c.bought);
    }
    EXPECT_EQ(GarageVehicle(*engine_, "Jeep_03"), c.drives);
  }
}

TEST_F(GarageVehicleTest, NoGarageSceneKeepsTheFallback) {
  // This folder is not created here, so there is no garage scene to find.
  settings_.content_dir = dir_ / "nothing-here";
  Restart();
  EXPECT_EQ(GarageVehicle(*engine_, "Jeep_03"), "Jeep_03");
}

}  // namespace
}  // namespace rl::testing
