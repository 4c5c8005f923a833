/*
 * Checks the typed preference keys against a JSON-backed store in a temporary folder. The keys
 * take no store argument and use the store of the current engine, so what they read and write
 * depends on which Engine was made last. The fixture therefore builds a new engine and installs a
 * store on it for each test.
 */
#include "garage/preference_keys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

class PreferenceKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "rl-keys-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    // Each test gets its own empty folder.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    engine_ = std::make_unique<Engine>();
    store_ = &PreferenceStore::Install(*engine_, dir_ / "prefs.json");
  }
  void TearDown() override {
    // The engine goes first, so anything it does while closing still finds its folder.
    engine_.reset();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::unique_ptr<Engine> engine_;
  // Borrowed from Install, not owned here.
  PreferenceStore* store_ = nullptr;
};

TEST_F(PreferenceKeysTest, FreshInstallReadsEveryDefault) {
  using K = PreferenceKeys;
  const std::vector<std::pair<const IntPreference*, int>> ints = {
      {&K::C_V, 0},   {&K::CL_OK, 0},      {&K::AUTO_LOGIN, 0},
      {&K::FT, 0},    {&K::FIN, 0},        {&K::CONTROL, K::kControlWheel},
      {&K::WSIZE, 2}, {&K::SCREENTILT, 1}, {&K::CAM, 0},
      {&K::OC, 0},    {&K::RTUS, 0},       {&K::UPDTv2, 2},
  };
  for (const auto& [key, def] : ints) EXPECT_EQ(key->Get(), def) << key->key;
  // From here on, keys such as DEFCAR and XAIX return the default the caller passes, unlike the
  // table's keys, which carry their own.
  EXPECT_EQ(K::DEFCAR.Get(4), 4);
  EXPECT_EQ(K::XAIX.Get(12.5f), 12.5f);
  EXPECT_EQ(K::YAIX.Get(-30.0f), -30.0f);
  EXPECT_EQ(K::DISTANCE.Get(), 0.0f);
  EXPECT_EQ(K::GUIDx.Get(), "");
  EXPECT_EQ(K::LOCCODE.Get(), "");
  EXPECT_EQ(K::timerKey.Get("TRY_AGAIN_1"), "0");
  EXPECT_EQ(K::BaseColor.Get("Jeep_03", 3), 3);
  EXPECT_EQ(K::wheelRadius.Get("JEEP", 0.5f), 0.5f);
}

TEST_F(PreferenceKeysTest, KeysLandUnderTheirExactText) {
  using K = PreferenceKeys;
  K::C_V.Set(7);
  K::DEFCAR.Set(2);
  K::XAIX.Set(15.0f);
  K::BaseColor.Set("Jeep_03", 5);
  K::BaseColor.Set("Pickup_01", 1);
  K::wheelRadius.Set("JEEP", 0.25f);
  K::wheelOfset.Set("JEEP", 0.75f);
  K::timerKey.Set("TRY_AGAIN_1", "638400000000000000");
  // Reading by literal text catches a changed key, which a Set and Get through the same key would
  // miss. The ways of joining differ: BaseColor gives "Jeep_03_BaseColor", wheelRadius gives
  // "JEEPwheelRadius" with no separator, and timerKey uses the name alone.
  EXPECT_EQ(store_->GetInt("C_V"), 7);
  EXPECT_EQ(store_->GetInt("DEFCAR"), 2);
  EXPECT_EQ(store_->GetFloat("XAIX"), 15.0f);
  EXPECT_EQ(store_->GetInt("Jeep_03_BaseColor"), 5);
  EXPECT_EQ(store_->GetInt("Pickup_01_BaseColor"), 1);  // one colour per vehicle
  EXPECT_EQ(store_->GetFloat("JEEPwheelRadius"), 0.25f);
  EXPECT_EQ(store_->GetFloat("JEEPwheelOfset"), 0.75f);
  EXPECT_EQ(store_->GetString("TRY_AGAIN_1"), "638400000000000000");
  EXPECT_EQ(K::DEFCAR.Get(0), 2);
  EXPECT_EQ(K::BaseColor.Get("Jeep_03", 0), 5);
}

TEST_F(PreferenceKeysTest, WithoutAStoreReadsGiveDefaultsAndWritesAreDropped) {
  {
    const Engine storeless;  // the current engine now, without a preference store
    ScopedLogCapture log;
    PreferenceKeys::CAM.Set(3);
    EXPECT_EQ(PreferenceKeys::CAM.Get(), 0);
    EXPECT_EQ(PreferenceKeys::UPDTv2.Get(), 2);
    EXPECT_TRUE(log.sink().Contains("'CAM' not saved"));
  }
  // Asks the fixture's own store, since the dropped write must not have landed there either.
  EXPECT_FALSE(store_->HasKey("CAM"));
}

}  // namespace
}  // namespace rl
