#include "online/cloud_api.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "garage/preference_keys.h"
#include "platform/services/game_services.h"

namespace rl {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Text = std::optional<std::string>;

// A real GameDB on a temp folder and a signed-in kit whose local cloud copy the tests fill, as
// the kit's last synchronise would have left it.
class CloudApiTest : public testing::GameDBFixture {
 public:
  void SetUp() override {
    GameDBFixture::SetUp();
    Begin();
  }
  void TearDown() override {
    CloudAPI::_OnRefreshCloud.Remove(this, &CloudApiTest::CloudAPI__OnRefreshCloud);
    GameDBFixture::TearDown();
  }

  // A fresh install: empty data folder, new database, new kit signed in.
  void Fresh() {
    CloudAPI::_OnRefreshCloud.Remove(this, &CloudApiTest::CloudAPI__OnRefreshCloud);
    engine_.reset();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Restart();
    Begin();
  }
  void Begin() {
    db_ = StartDB();
    kit_ = &GameServices::Install(*engine_, KitSettings(dir_ / "kit"));
    kit_->SignIn();
    Frame();
    ASSERT_TRUE(kit_->IsSignedIn());
    refreshes_ = 0;
    CloudAPI::_OnRefreshCloud.Add(this, &CloudApiTest::CloudAPI__OnRefreshCloud);
    log_.sink().Clear();
  }
  GameServicesSettings KitSettings(const fs::path& data) const {
    fs::create_directories(data);
    GameServicesSettings s;
    s.data_dir = data;
    s.cloud_dir = dir_ / "shared";
    s.player_name = "Tester";
    return s;
  }
  void CloudAPI__OnRefreshCloud() { ++refreshes_; }
  void Frame() { engine_->Frame(1.0f / 60); }

  // Device state set without stepping the version counter.
  void Device(int coin, int version) {
    db_->_SetCloud2Coin(coin);
    db_->_SetCloudVersion(version);
  }
  Text Cloud(const std::string& key) const {
    if (!kit_->HasCloudKey(key)) return std::nullopt;
    return kit_->GetCloudString(key);
  }
  Names Paid() {
    Names list = db_->_GetPaidList();
    return list;
  }

  GameDB* db_ = nullptr;
  GameServices* kit_ = nullptr;
  int refreshes_ = 0;
  ScopedLogCapture log_;
};

struct CoinCase {
  const char* name;
  int device_version;
  Text cloud_version;
  int device_coin;
  Text cloud_coin;
  int want_device_coin;
  int want_device_version;
  Text want_cloud_coin;
  Text want_cloud_version;
  bool refused;
};

TEST_F(CloudApiTest, CoinsFollowTheHigherVersionAndAreNeverAdded) {
  const CoinCase cases[] = {
      {"both 0: the device balance goes up", 0, {}, 65000, {}, 65000, 0, "65000", {}, false},
      {"device newer", 5, "3", 1000, "7777", 1000, 5, "1000", "5", false},
      {"cloud newer", 2, "7", 1000, "120000", 120000, 7, "120000", "7", false},
      {"equal and not 0", 4, "4", 1000, "5000", 1000, 4, "5000", "4", false},
      // A cloud balance that cannot be read is never taken over the device's, nor its version.
      {"cloud newer, COIN absent", 2, "7", 1000, {}, 1000, 2, {}, "7", true},
      {"cloud newer, COIN not a number", 2, "7", 1000, "lots", 1000, 2, "lots", "7", true},
      {"cloud newer, COIN negative", 2, "7", 1000, "-5", 1000, 2, "-5", "7", true},
      {"cloud newer, COIN past 32 bits", 2, "7", 1000, "4294968296", 1000, 2, "4294968296", "7",
       true},
      // The game never writes a VERSION outside 32 bits; it counts as 0, so the device's
      // counted copy replaces it instead of a truncated number deciding.
      {"VERSION past 32 bits", 3, "1099511627776", 1000, "1", 1000, 3, "1000", "3", false},
      {"VERSION not a number", 3, "v9", 1000, "1", 1000, 3, "1000", "3", false},
  };
  for (const CoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Device(c.device_coin, c.device_version);
    if (c.cloud_version) kit_->SetCloudString(CloudAPI::VERSION, *c.cloud_version);
    if (c.cloud_coin) kit_->SetCloudString(CloudAPI::COIN, *c.cloud_coin);
    CloudAPI::SetCloudValid();  // _SetCloud2Coin must not step the version even then

    CloudAPI::Sync_CloudCoin();

    EXPECT_EQ(db_->_GetCoin(), c.want_device_coin);
    EXPECT_EQ(db_->_GetDeviceCloudVersion(), c.want_device_version);
    EXPECT_EQ(Cloud(CloudAPI::COIN), c.want_cloud_coin);
    EXPECT_EQ(Cloud(CloudAPI::VERSION), c.want_cloud_version);
    EXPECT_EQ(log_.sink().Contains("not a usable balance"), c.refused);
  }
}

// A fresh install merging with a cloud copy of a longer-played device.
TEST_F(CloudApiTest, FreshDeviceTakesTheCloudCopyAndItsAdditionsCountOnlyOnceValid) {
  for (const bool valid : {false, true}) {
    SCOPED_TRACE(valid ? "CL_OK set" : "CL_OK unset");
    Fresh();
    if (valid) CloudAPI::SetCloudValid();
    EXPECT_EQ(CloudAPI::CloudValid(), valid);
    kit_->SetCloudInt64(CloudAPI::VERSION, 7);
    kit_->SetCloudInt64(CloudAPI::COIN, 120000);
    kit_->SetCloudString(CloudAPI::CAR_LIST, "CarA:CarB:");

    CloudAPI::SyncData();

    EXPECT_EQ(db_->_GetCoin(), 120000);
    EXPECT_EQ(db_->car_list, (Names{"CarA", "CarB"}));
    EXPECT_EQ(Cloud(CloudAPI::CAR_LIST), "CarA:CarB:");
    EXPECT_EQ(log_.sink().Count("+ Update DB Car : CarA"), 1);
    EXPECT_EQ(log_.sink().Count("+ Update DB Car : CarB"), 1);
    EXPECT_EQ(refreshes_, 1);
    EXPECT_EQ(db_->_GetDeviceCloudVersion(), valid ? 9 : 7);

    // The additions left the device ahead, so the next merge sends its balance and version.
    db_->_SetCloud2Coin(120500);
    CloudAPI::SyncData();
    EXPECT_EQ(Cloud(CloudAPI::VERSION), valid ? "9" : "7");
    EXPECT_EQ(Cloud(CloudAPI::COIN), valid ? "120500" : "120000");
    EXPECT_EQ(db_->_GetCoin(), 120500);
  }
}

struct LevelCase {
  const char* name;
  Text cloud;
  int device;
  int want_device;
  Text want_cloud;
};

TEST_F(CloudApiTest, TheHigherLevelWinsOnBothSides) {
  const LevelCase cases[] = {
      {"cloud ahead", "12", 9, 12, "12"},
      {"device ahead", "5", 9, 9, "9"},
      {"equal", "9", 9, 9, "9"},
      {"cloud has none", {}, 9, 9, "9"},
      {"cloud damaged", "twelve", 9, 9, "9"},
      {"cloud past 32 bits", "4294967308", 9, 9, "9"},
      {"cloud negative", "-3", 1, 1, "1"},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    db_->_OpenLevelCount_V2(c.device);
    if (c.cloud) kit_->SetCloudString(CloudAPI::CHALLANGE_LEVEL, *c.cloud);

    CloudAPI::Sync_Levels();

    EXPECT_EQ(db_->_GetMaxLevel_V2(), c.want_device);
    EXPECT_EQ(db_->CurrentMaxLevel, c.want_device);
    EXPECT_EQ(Cloud(CloudAPI::CHALLANGE_LEVEL), c.want_cloud);
  }
}

struct ListCase {
  const char* name;
  Names device;  // bought in this order (repeats make repeated rows)
  Text cloud;
  Names want_device;
  Text want_cloud;
};

// The same union rules for the owned vehicles and for the paid content.
TEST_F(CloudApiTest, ListsMergeAsUnionsInDeviceThenCloudOrder) {
  const ListCase cases[] = {
      {"cloud adds a name",
       {"CarA", "CarC"},
       "CarB:CarA:",
       {"CarA", "CarC", "CarB"},
       "CarA:CarC:CarB:"},
      {"repeats on either side are stored once",
       {"CarA", "CarA", "CarC"},
       "CarB:CarB:CarA:",
       {"CarA", "CarA", "CarC", "CarB"},
       "CarA:CarC:CarB:"},
      {"empty cloud is filled", {"CarA", "CarC"}, {}, {"CarA", "CarC"}, "CarA:CarC:"},
      {"empty device is filled, cloud kept", {}, "CarB::CarA", {"CarB", "CarA"}, "CarB::CarA"},
      {"damaged cloud text gives no names", {"CarA"}, "AB:", {"CarA"}, "CarA:"},
      {"only separators", {"CarA"}, "::::", {"CarA"}, "CarA:"},
  };
  struct Kind {
    const char* key;
    void (*buy)(GameDB&, const std::string&);
    Names (*list)(CloudApiTest&);
    void (*sync)();
  };
  const Kind kinds[] = {
      {"CAR_DEPOV2", [](GameDB& db, const std::string& name) { db._PurchaseCar(name); },
       [](CloudApiTest& t) { return t.db_->car_list; }, &CloudAPI::Sync_Cars},
      {"PAID_SCENE_DEPO", [](GameDB& db, const std::string& name) { db._PurchaseScene(name); },
       [](CloudApiTest& t) { return t.Paid(); }, &CloudAPI::Sync_PaidScenes},
  };
  for (const Kind& kind : kinds) {
    for (const ListCase& c : cases) {
      SCOPED_TRACE(std::string(kind.key) + ": " + c.name);
      Fresh();
      for (const std::string& name : c.device) kind.buy(*db_, name);
      if (c.cloud) kit_->SetCloudString(kind.key, *c.cloud);

      kind.sync();

      EXPECT_EQ(kind.list(*this), c.want_device);
      EXPECT_EQ(Cloud(kind.key), c.want_cloud);
    }
  }
}

TEST_F(CloudApiTest, EmptyCloudAndDeviceLogTheirLineAndWriteNoList) {
  CloudAPI::SyncData();
  EXPECT_EQ(log_.sink().Count("---> Cihazda Arac verisi yok"), 1);
  EXPECT_EQ(log_.sink().Count("---> Cihazda Sahne verisi yok"), 1);
  EXPECT_FALSE(kit_->HasCloudKey(CloudAPI::CAR_LIST));
  EXPECT_FALSE(kit_->HasCloudKey(CloudAPI::PAID_SCENE_LIST));
  // The first merge of two blank copies still records the device's progress.
  EXPECT_EQ(Cloud(CloudAPI::COIN), "65000");
  EXPECT_EQ(Cloud(CloudAPI::CHALLANGE_LEVEL), "1");
  EXPECT_EQ(db_->_GetDeviceCloudVersion(), 0);
  EXPECT_FALSE(kit_->HasCloudKey(CloudAPI::VERSION));
  EXPECT_EQ(refreshes_, 1);
}

TEST_F(CloudApiTest, ListEncodingRoundTripsAndRefusesNamesItCannotCarry) {
  struct Decode {
    const char* text;
    Names names;
  };
  const Decode decodes[] = {
      {"", {}},
      {"AB:", {}},  // under four characters: no names, even though it reads as one
      {"A:B:", {"A", "B"}},
      {"A::B", {"A", "B"}},
      {"Jeep_03:Jeep_04", {"Jeep_03", "Jeep_04"}},
      {":::::", {}},
  };
  for (const Decode& d : decodes) EXPECT_EQ(CloudAPI::_ConvertList(d.text), d.names) << d.text;

  EXPECT_EQ(CloudAPI::_ConvertSplitString({"Jeep_03", "Forest_2"}), "Jeep_03:Forest_2:");
  EXPECT_EQ(CloudAPI::_ConvertSplitString({}), "");
  // Either would come back as different names on the next device.
  EXPECT_EQ(CloudAPI::_ConvertSplitString({"Car:X", "", "CarB"}), "CarB:");
  EXPECT_TRUE(log_.sink().Contains("\"Car:X\" cannot be stored"));
}

// Another device on the same account: its own kit on its own data folder, same shared cloud.
TEST_F(CloudApiTest, MergeIsSentToTheCloudAndDatedOnBothSides) {
  db_->_PurchaseCar("CarA");
  db_->_OpenLevelCount_V2(14);
  Device(4321, 3);
  EXPECT_EQ(CloudAPI::GetLastUpdate(), "");

  CloudAPI::SyncData();
  const std::string date = CloudAPI::GetLastUpdate();
  EXPECT_EQ(Cloud(CloudAPI::LAST_UPDATE), date);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_NE(date.find(std::to_string(local.tm_year + 1900).substr(2)), std::string::npos) << date;
  Frame();  // the synchronise completes

  GameServices other(KitSettings(dir_ / "other"));
  other.SignIn();
  other.DeliverPending();
  ASSERT_TRUE(other.IsSignedIn());
  other.Synchronize();  // fetches the shared copy now
  EXPECT_EQ(other.GetCloudInt64(CloudAPI::VERSION), 3);
  EXPECT_EQ(other.GetCloudInt64(CloudAPI::COIN), 4321);
  EXPECT_EQ(other.GetCloudInt64(CloudAPI::CHALLANGE_LEVEL), 14);
  EXPECT_EQ(other.GetCloudString(CloudAPI::CAR_LIST), "CarA:");
  EXPECT_EQ(other.GetCloudString(CloudAPI::LAST_UPDATE), date);
}

TEST_F(CloudApiTest, SignedOutOrWithoutDatabaseNothingChangesOnEitherSide) {
  kit_->SetCloudInt64(CloudAPI::VERSION, 7);
  kit_->SetCloudInt64(CloudAPI::COIN, 120000);
  kit_->SetCloudString(CloudAPI::CAR_LIST, "CarB:");
  db_->_PurchaseCar("CarA");
  Device(1000, 2);
  kit_->SignOut();
  Frame();
  ASSERT_FALSE(CloudAPI::isOk());

  CloudAPI::SyncData();

  EXPECT_TRUE(log_.sink().Contains("CloudAPI: not signed in, cloud merge skipped"));
  EXPECT_EQ(db_->_GetCoin(), 1000);
  EXPECT_EQ(db_->_GetDeviceCloudVersion(), 2);
  EXPECT_EQ(db_->car_list, (Names{"CarA"}));
  EXPECT_EQ(Cloud(CloudAPI::CAR_LIST), "CarB:");
  EXPECT_EQ(Cloud(CloudAPI::COIN), "120000");
  EXPECT_EQ(CloudAPI::GetLastUpdate(), "");  // no date that would pass for a merge
  EXPECT_EQ(refreshes_, 0);

  // Signed in again but with the database object gone.
  kit_->SignIn();
  Frame();
  ASSERT_TRUE(CloudAPI::isOk());
  engine_->Destroy(db_->gameObject());
  Frame();
  ASSERT_FALSE(GameDB::instance);
  CloudAPI::SyncData();
  EXPECT_TRUE(log_.sink().Contains("CloudAPI: no game database, cloud merge skipped"));
  EXPECT_EQ(Cloud(CloudAPI::CAR_LIST), "CarB:");
  EXPECT_EQ(CloudAPI::GetLastUpdate(), "");
  EXPECT_EQ(refreshes_, 0);
}

}  // namespace
}  // namespace rl
