/*
 * Runs the garage database through whole starts on a throwaway folder and compares what the object
 * returns, announces and logs with what a separate SQLite connection reads from GAME.db. MakeDB
 * wakes the object without running a frame; tests that need its start step use StartDB or run
 * frames themselves. Restart drops the engine and builds another on the same folder, so progress
 * found after it came from disk. The crash tests reset the engine before they fork, so no open
 * database crosses into the child. The child then writes until SIGKILL ends it, and the parent
 * opens the same folder to judge what was left.
 */
#include "garage/game_db.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "core/log.h"
#include "garage/game_db_fixture.h"
#include "garage/native_message.h"
#include "garage/preference_keys.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"

namespace rl::testing {
namespace {

using GameDBTest = GameDBFixture;

// A file as the earlier version left it: no cloud_coin, paid or levels_V2, progress in "levels".
void WriteLegacyFile(const fs::path& file, const std::set<int>& flags) {
  RawDb raw(file);
  raw.Exec("CREATE TABLE system_coin (Id INT(0) UNIQUE, coin INT(0), PRIMARY KEY(Id))");
  // The quoted numbers still end up as integers: a column declared INT has integer affinity, so
  // SQLite converts '1234' to 1234 when it stores it.
  raw.Exec("INSERT INTO system_coin VALUES ('0', '1234')");
  raw.Exec("CREATE TABLE cars (Id INT(0), carname VARCHAR(20))");
  raw.Exec("INSERT INTO cars VALUES ('0', 'Jeep_03')");
  raw.Exec(
      "CREATE TABLE Setting (Id INT(0) UNIQUE, Music VARCHAR(6), Sfx VARCHAR(6), Control INT(1), "
      "PRIMARY KEY(Id))");
  // Neither spelling counts as on. The setting is compared with the exact text "True", so "true"
  // in lower case reads as off just like "False".
  raw.Exec("INSERT INTO Setting VALUES ('0', 'False', 'true', '2')");
  std::string columns = "Id INT(0) UNIQUE";
  std::string values = "'0'";
  // Column list and value list grow in step, so they always match in length. Flags {1, 7} give '1'
  // under Level_1 and Level_7 and '0' under the other 48.
  for (int n = 1; n <= 50; ++n) {
    columns += ", Level_" + std::to_string(n) + " INT(0)";
    values += flags.count(n) ? ", '1'" : ", '0'";
  }
  raw.Exec("CREATE TABLE levels (" + columns + ", PRIMARY KEY(Id))");
  raw.Exec("INSERT INTO levels VALUES (" + values + ")");
}

TEST_F(GameDBTest, FirstStartMakesTheSixTablesWithTheirDefaultRows) {
  ScopedLogCapture log;
  DbListener listener;
  // Subscribing has to come before MakeDB, because the balance is announced while the object is
  // being woken. A later listener would miss the 65000 checked below.
  listener.Subscribe();
  GameDB* db = MakeDB();

  EXPECT_EQ(GameDB::instance.get(), db);
  EXPECT_EQ(db->gameObject()->name(), "DATABASE");
  EXPECT_TRUE(db->gameObject()->dont_destroy_on_load());
  EXPECT_TRUE(GameDB::created);
  EXPECT_EQ(db->_GetCoin(), 65000);
  EXPECT_EQ(db->_GetDeviceCoin(), 65000);
  EXPECT_EQ(db->_GetCloudCoin(), 0);
  EXPECT_TRUE(db->_GetMusic());
  EXPECT_TRUE(db->_GetSFX());
  EXPECT_EQ(db->_GetControlType(), 1);
  EXPECT_EQ(db->CurrentMaxLevel, 1);
  EXPECT_EQ(db->_GetMaxLevel_V2(), 1);
  EXPECT_TRUE(db->car_list.empty());
  EXPECT_TRUE(db->_GetPaidList().empty());
  // The fallback of -1 is never a stored default, so a missing key cannot pass for the expected 1.
  EXPECT_EQ(prefs().GetInt("DB_V", -1), 1);
  EXPECT_EQ(db->_GetDeviceCloudVersion(), 0);
  // Asking for the cloud version gives 0 when there is none and must not create the key as a side
  // effect.
  EXPECT_FALSE(prefs().HasKey("C_V"));
  EXPECT_EQ(listener.coins, std::vector<int>{65000});

  const std::vector<std::string> lines = log.sink().Lines();
  const auto setting = std::find(lines.begin(), lines.end(), "Created Setting DB");
  const auto paid = std::find(lines.begin(), lines.end(), "#DB CREATE PAID SYSTEM");
  ASSERT_NE(setting, lines.end());
  ASSERT_NE(paid, lines.end());
  EXPECT_LT(setting, paid);
  EXPECT_FALSE(log.sink().Contains("No Create"));

  RawDb raw(File());
  // Rowids in sqlite_master grow as entries are added, so on a new file this pins the order in
  // which the tables are made as well as their names.
  EXPECT_EQ(raw.Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"),
            (std::vector<std::string>{"system_coin", "cloud_coin", "cars", "Setting", "paid",
                                      "levels_V2"}));
  // SQLite keeps the text of the CREATE statement, so the comparison covers quoting and declared
  // types. A change in either shows up here even if the table would behave the same.
  EXPECT_EQ(raw.One("SELECT sql FROM sqlite_master WHERE name='Setting'"),
            "CREATE TABLE \"Setting\" (\"Id\" INT(0) UNIQUE, \"Music\" VARCHAR(6), \"Sfx\" "
            "VARCHAR(6), \"Control\" INT(1), PRIMARY KEY(\"Id\"))");
  EXPECT_EQ(raw.One("SELECT sql FROM sqlite_master WHERE name='paid'"),
            "CREATE TABLE \"paid\" (\"Id\" INT(0), \"scenename\" VARCHAR(20))");
  // typeof shows how the value is really stored: a balance kept as text would print the same
  // digits but fail this line.
  EXPECT_EQ(raw.One("SELECT Id || ',' || typeof(coin) || ',' || coin FROM system_coin"),
            "0,integer,65000");
  EXPECT_EQ(raw.One("SELECT Id || ',' || c_coin FROM cloud_coin"), "0,0");
  EXPECT_EQ(raw.One("SELECT Id || ',' || Music || ',' || Sfx || ',' || Control FROM Setting"),
            "0,True,True,1");
  EXPECT_EQ(raw.One("SELECT Id || ',' || MaxLevel FROM levels_V2"), "0,1");
  EXPECT_EQ(raw.One("SELECT count(*) FROM cars"), "0");
  EXPECT_EQ(raw.One("SELECT count(*) FROM paid"), "0");
}

TEST_F(GameDBTest, SecondStartInsertsNothingAndFindsWhatWasLeft) {
  {
    // The braces only end the life of the pointer. The object itself lives until Restart destroys
    // its engine, after which the pointer must not be used.
    GameDB* db = MakeDB();
    db->_SetCoin(4321);
    db->_PurchaseCar("Jeep_03");
    db->_PurchaseScene("LandSpace_02");
    db->_SetLevel(17);
    db->_SetMusic(false);
    db->_SetControlType(2);
  }
  Restart();
  ScopedLogCapture log;
  GameDB* db = MakeDB();
  EXPECT_EQ(db->_GetCoin(), 4321);
  EXPECT_EQ(db->car_list, std::vector<std::string>{"Jeep_03"});
  EXPECT_EQ(db->paid_scene_list, std::vector<std::string>{"LandSpace_02"});
  EXPECT_EQ(db->CurrentMaxLevel, 17);
  EXPECT_FALSE(db->_GetMusic());
  EXPECT_TRUE(db->_GetSFX());
  EXPECT_EQ(db->_GetControlType(), 2);
  EXPECT_FALSE(log.sink().Contains("Created Setting DB"));
  EXPECT_FALSE(log.sink().Contains("#DB CREATE PAID SYSTEM"));
  RawDb raw(File());
  // One row each means two things here: the four one-row tables were not given a second default
  // row, and the two lists kept their single purchase.
  for (const char* table : {"system_coin", "cloud_coin", "Setting", "levels_V2", "cars", "paid"})
    EXPECT_EQ(raw.One(std::string("SELECT count(*) FROM ") + table), "1") << table;
}

TEST_F(GameDBTest, LegacyLevelFlagsBecomeTheOpenLevel) {
  struct Case {
    std::set<int> flags;
    int max_level;
  };
  // The results fit one rule: count the flags on levels 1 to 49 and add one. {1, 7} gives 2 + 1 =
  // 3 although level 2 was never flagged, and {50} gives 0 + 1 = 1 because the last level has no
  // next one to open. The result therefore stays within 1 to 50.
  const std::vector<Case> cases = {
      {{1, 2, 3, 4, 5}, 6}, {{1, 7}, 3}, {{50}, 1}, {{}, 1}, {{49}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    // In the first round there is no file yet; fs::remove then returns false and does not throw.
    fs::remove(File());
    WriteLegacyFile(File(), c.flags);
    Restart();
    GameDB* db = MakeDB();
    EXPECT_EQ(db->CurrentMaxLevel, c.max_level);
    EXPECT_EQ(db->_GetMaxLevel_V2(), c.max_level);
    engine_.reset();  // closes the file before the next case replaces it
    RawDb raw(File());
    EXPECT_EQ(raw.One("SELECT Id || ',' || MaxLevel FROM levels_V2"),
              "0," + std::to_string(c.max_level));
    EXPECT_EQ(raw.One("SELECT count(*) FROM levels"), "1");  // left in the file
  }
}

TEST_F(GameDBTest, LegacyFileGainsTheMissingTablesAndKeepsItsProgress) {
  // SetUp builds an engine but no GameDB, so the old file is in place before anything opens it and
  // no Restart is needed.
  WriteLegacyFile(File(), {1, 2});
  ScopedLogCapture log;
  GameDB* db = MakeDB();
  EXPECT_EQ(db->_GetCoin(), 1234);
  EXPECT_EQ(db->car_list, std::vector<std::string>{"Jeep_03"});
  EXPECT_FALSE(db->_GetMusic());  // "False"
  EXPECT_FALSE(db->_GetSFX());    // "true" is not "True"
  EXPECT_EQ(db->_GetControlType(), 2);
  EXPECT_EQ(db->_GetCloudCoin(), 0);
  EXPECT_TRUE(db->_GetPaidList().empty());
  for (const char* name : {"", "Main", "LandSpace_01", "Jeep_03"})
    EXPECT_FALSE(db->_isPurchaseScene(name)) << name;
  EXPECT_TRUE(log.sink().Contains("#DB CREATE PAID SYSTEM"));
  EXPECT_FALSE(log.sink().Contains("Created Setting DB"));

  db->_PurchaseScene("Tuning");
  EXPECT_TRUE(db->_isPurchaseScene("Tuning"));
  RawDb raw(File());
  EXPECT_EQ(raw.One("SELECT Id || ',' || c_coin FROM cloud_coin"), "0,0");
  EXPECT_EQ(raw.One("SELECT Id || ',' || scenename FROM paid"), "0,Tuning");
}

TEST_F(GameDBTest, HalfMadeOrEmptyFilesAreFilledInWithDefaults) {
  // An empty file is a valid, empty database (a first start killed before its commit).
  std::ofstream(File()).close();
  GameDB* db = MakeDB();
  EXPECT_EQ(db->_GetCoin(), 65000);
  EXPECT_TRUE(db->_GetMusic());
  EXPECT_EQ(db->_GetMaxLevel_V2(), 1);
  db->_SetCoin(10);
  EXPECT_EQ(db->_GetCoin(), 10);

  // One-row tables that lost their row get it back, so later writes have a row to change.
  engine_.reset();
  {
    // The scope closes this connection before the database is opened again.
    RawDb raw(File());
    raw.Exec("DELETE FROM system_coin; DELETE FROM Setting");
  }
  Restart();
  db = MakeDB();
  // The balance was 10 before its row was deleted. No backup was taken in this test, so the
  // default comes back, not the 10.
  EXPECT_EQ(db->_GetCoin(), 65000);
  db->_SetMusic(false);
  EXPECT_FALSE(db->_GetMusic());
}

TEST_F(GameDBTest, SetLevelNeverLowersTheOpenLevel) {
  GameDB* db = MakeDB();
  db->_OpenLevelCount_V2(10);
  // Below the range, at zero, lower and equal: none of these may change the level, only a higher
  // number does.
  for (int no : {-1, 0, 5, 10}) {
    db->_SetLevel(no);
    EXPECT_EQ(db->_GetMaxLevel_V2(), 10) << no;
  }
  db->_SetLevel(11);
  EXPECT_EQ(db->CurrentMaxLevel, 11);
  // Another connection sees only committed data, so reading 11 here shows that the level was in
  // the file while the engine was still running.
  RawDb raw(File());
  EXPECT_EQ(raw.One("SELECT MaxLevel FROM levels_V2"), "11");
  // The cloud merge may set any value, also a lower one.
  db->_OpenLevelCount_V2(3);
  EXPECT_EQ(db->CurrentMaxLevel, 3);
}

TEST_F(GameDBTest, PurchaseCoinLogsTheSumStoresTheRestAndAnnouncesIt) {
  GameDB* db = MakeDB();
  db->_SetCoin(1000);
  // Subscribed after the balance was set to 1000, so the list holds the announcement of the
  // purchase alone.
  DbListener listener;
  listener.Subscribe();
  ScopedLogCapture log;
  db->_PurchaseCoin(300);
  // The log line shows the two operands, not the result of 700.
  EXPECT_EQ(log.sink().Count("1000 - 300"), 1);
  EXPECT_EQ(db->_GetCoin(), 700);
  EXPECT_EQ(listener.coins, std::vector<int>{700});
  EXPECT_EQ(RawDb(File()).One("SELECT coin FROM system_coin"), "700");

  // No balance test here (callers make it); a balance past the 32-bit range saturates.
  db->_PurchaseCoin(1000);
  EXPECT_EQ(db->_GetCoin(), -300);
  // INT_MAX - 5 + 100 does not fit an int. The sum has to be clamped before it is stored, because
  // signed overflow is undefined in C++. The lower end is checked the same way.
  db->_SetCoin(INT_MAX - 5);
  db->_AddCoin(100);
  EXPECT_EQ(db->_GetCoin(), INT_MAX);
  db->_SetCoin(INT_MIN + 5);
  db->_PurchaseCoin(100);
  EXPECT_EQ(db->_GetCoin(), INT_MIN);
  db->_SetCloud2Coin(42);
  EXPECT_EQ(listener.coins.back(), 42);
}

TEST_F(GameDBTest, CloudVersionStepsOnlyWhileTheCloudCopyIsEnabled) {
  struct Case {
    const char* name;
    std::optional<int> cl_ok;
    int steps;
  };
  // The order of the cases matters. The absent case runs before any round sets CL_OK, and the one
  // that steps runs last: it leaves 7 in the file, and since the larger of file and preference
  // wins at a start, a round after it would begin at 7 despite the 5 set below. Its two steps are
  // the car and the coin purchase.
  for (const Case& c : {Case{"absent", std::nullopt, 0}, Case{"zero", 0, 0}, Case{"one", 1, 2}}) {
    SCOPED_TRACE(c.name);
    Restart();
    prefs().SetInt("C_V", 5);
    if (c.cl_ok) prefs().SetInt("CL_OK", *c.cl_ok);
    GameDB* db = MakeDB();
    db->_PurchaseCar(std::string("car_") + c.name);
    db->_PurchaseCoin(300);
    EXPECT_EQ(db->_GetDeviceCloudVersion(), 5 + c.steps);
    // Balances from the cloud, level and setting changes never step it.
    db->_SetCloud2Coin(99);
    db->_SetLevel(40);
    db->_OpenLevelCount_V2(41);
    db->_SetMusic(false);
    db->_SetSFX(false);
    db->_SetControlType(0);
    // Read through the preference key this time, so the mirrored value is checked as well as the
    // getter.
    EXPECT_EQ(PreferenceKeys::C_V.Get(), 5 + c.steps);
  }
  // The loop's own pointer is out of scope, but the engine of the last round is still running, so
  // the static instance refers to its object.
  GameDB* db = GameDB::instance.get();
  db->_SetCloudVersion(77);
  EXPECT_EQ(db->_GetDeviceCloudVersion(), 77);
}

TEST_F(GameDBTest, CloudListsMergeWithTheirLogLines) {
  GameDB* db = MakeDB();
  ScopedLogCapture log;
  // An empty list changes nothing yet still logs its count line.
  db->_UpdateCloudCars({});
  EXPECT_EQ(log.sink().Lines(), std::vector<std::string>{"DB Update Car: 0"});

  db->_PurchaseCar("Jeep_03");
  db->_PurchaseCar("Pickup_01");
  log.sink().Clear();
  // In the log "!" marks a name that is already owned and "+" one that is added. Owned names
  // insert no row, which the count of 2 below confirms.
  db->_UpdateCloudCars({"Jeep_03", "Pickup_01"});
  EXPECT_EQ(log.sink().Lines(),
            (std::vector<std::string>{"DB Update Car: 2", "! Update DB Car : Jeep_03",
                                      "! Update DB Car : Pickup_01"}));
  EXPECT_EQ(RawDb(File()).One("SELECT count(*) FROM cars"), "2");

  log.sink().Clear();
  // Names are compared with case: jeep_03 is a new car although Jeep_03 is owned.
  db->_UpdateCloudCars({"Truck_9", "Jeep_03", "jeep_03"});
  EXPECT_EQ(log.sink().Lines(),
            (std::vector<std::string>{"DB Update Car: 3", "+ Update DB Car : Truck_9",
                                      "! Update DB Car : Jeep_03", "+ Update DB Car : jeep_03"}));
  EXPECT_EQ(db->_GetCarList(),
            (std::vector<std::string>{"Jeep_03", "Pickup_01", "Truck_9", "jeep_03"}));
  // Ids carry on from the rows already there, so the two added names get 2 and 3.
  EXPECT_EQ(RawDb(File()).Query("SELECT Id FROM cars ORDER BY rowid"),
            (std::vector<std::string>{"0", "1", "2", "3"}));

  log.sink().Clear();
  // The log is cleared before this purchase, so the exact comparison below also shows that a
  // purchase that works logs nothing.
  db->_PurchaseScene("Tuning");
  db->_UpdateCloudPurchaseScene({"Tuning", "LandSpace_03"});
  EXPECT_EQ(log.sink().Lines(),
            (std::vector<std::string>{"DB Update Scene : 2", "! Update DB Scene : Tuning",
                                      "+ Update DB Scene : LandSpace_03"}));
  EXPECT_EQ(db->_GetPaidList(), (std::vector<std::string>{"Tuning", "LandSpace_03"}));
}

// A direct purchase does not look for an owned car first, unlike the cloud merge, so the second
// one adds a row with the next Id. Code that counts rows must not take them for distinct cars.
TEST_F(GameDBTest, SameCarBoughtTwiceGivesTwoRows) {
  GameDB* db = MakeDB();
  db->_PurchaseCar("Jeep_03");
  db->_PurchaseCar("Jeep_03");
  EXPECT_TRUE(db->_isPurchaseCar("Jeep_03"));
  EXPECT_FALSE(db->_isPurchaseCar("JEEP_03"));
  EXPECT_EQ(RawDb(File()).Query("SELECT Id || ':' || carname FROM cars ORDER BY rowid"),
            (std::vector<std::string>{"0:Jeep_03", "1:Jeep_03"}));
}

TEST_F(GameDBTest, NamesFromTheCloudAreStoredVerbatim) {
  // Each name would break or change a statement it was pasted into, or tests separators and
  // non-ASCII text. Had one run as SQL, the balance, the music setting or the table count checked
  // below would differ.
  const std::vector<std::string> names = {
      "O'Reilly's \"Jeep\"",
      "x'); DROP TABLE cars; --",
      "'; UPDATE system_coin SET coin = 99999999; --",
      "Robert\"); DELETE FROM Setting; --",
      "a,b;c",
      "ünï 車",
  };
  GameDB* db = MakeDB();
  db->_UpdateCloudCars(names);
  db->_UpdateCloudPurchaseScene(names);
  for (const std::string& name : names) {
    EXPECT_TRUE(db->_isPurchaseCar(name)) << name;
    EXPECT_TRUE(db->_isPurchaseScene(name)) << name;
  }
  Restart();
  db = MakeDB();
  // Comparing whole vectors after a restart checks the order as well as the bytes of the names.
  EXPECT_EQ(db->car_list, names);
  EXPECT_EQ(db->paid_scene_list, names);
  EXPECT_EQ(db->_GetCoin(), 65000);
  EXPECT_TRUE(db->_GetMusic());
  RawDb raw(File());
  EXPECT_EQ(raw.One("SELECT count(*) FROM sqlite_master WHERE type='table'"), "6");
}

TEST_F(GameDBTest, CloudListsAreCappedInCountAndLengthAndStoredInOneCommit) {
  std::vector<std::string> names;
  for (int i = 0; i < 1500; ++i) names.push_back("Car_" + std::to_string(i % 1000));
  // The four extra names go in at index 3, before the cap is reached. The empty one, the one of 65
  // characters and the one with a line break are refused and take no place; the one of exactly 64
  // is kept.
  names.insert(names.begin() + 3, {"", std::string(65, 'x'), "new\nline", std::string(64, 'y')});
  GameDB* db = MakeDB();
  ScopedLogCapture log;
  db->_UpdateCloudCars(names);
  // The first 512 storable names, of which the 64-character one is one; duplicates are owned.
  ASSERT_EQ(db->car_list.size(), 512u);
  EXPECT_EQ(db->car_list[3], std::string(64, 'y'));
  // Car_0 to Car_2, the long name and Car_3 to Car_510 make 3 + 1 + 508 = 512. The 992 left out
  // are the 3 refused names, the 489 from Car_511 to Car_999 and the 500 repeats.
  EXPECT_EQ(db->car_list.back(), "Car_510");
  EXPECT_TRUE(log.sink().Contains("992 of 1504 names for \"cars\" left out"));
  Restart();
  EXPECT_EQ(MakeDB()->car_list.size(), 512u);
}

TEST_F(GameDBTest, SoundSettingIsAnnouncedBeforeItIsWritten) {
  // The start step announces the stored music setting itself. It runs here, before the listener
  // subscribes, so only the two changes below are recorded.
  GameDB* db = StartDB();
  DbListener listener;
  listener.Subscribe();
  std::vector<bool> seen_music, seen_sfx, seen_sfx_en;
  // The callback asks the database from inside the event, which is the one moment when the old
  // stored value and the announced one can differ.
  listener.during_sound = [&] {
    seen_music.push_back(GameDB::instance->_GetMusic());
    seen_sfx.push_back(GameDB::instance->_GetSFX());
    seen_sfx_en.push_back(GameDB::SFX_EN);
  };
  db->_SetMusic(false);
  db->_SetSFX(false);
  // The first half of each pair tells the settings apart: 1 is music, 0 is sound effects.
  EXPECT_EQ(listener.sound, (std::vector<std::pair<int, bool>>{{1, false}, {0, false}}));
  EXPECT_EQ(seen_music, (std::vector<bool>{true, false}));   // old value during _SetMusic
  EXPECT_EQ(seen_sfx, (std::vector<bool>{true, true}));      // old value during _SetSFX
  EXPECT_EQ(seen_sfx_en, (std::vector<bool>{true, false}));  // SFX_EN is set before the event
  EXPECT_FALSE(db->_GetMusic());
  EXPECT_FALSE(db->_GetSFX());
  EXPECT_EQ(RawDb(File()).One("SELECT Music || Sfx FROM Setting"), "FalseFalse");
}

TEST_F(GameDBTest, StartAnnouncesTheStoredMusicAndSetsSoundEffects) {
  {
    GameDB* db = MakeDB();
    db->_SetMusic(false);
    db->_SetSFX(false);
  }
  Restart();
  DbListener listener;
  listener.Subscribe();
  MakeDB();
  EXPECT_TRUE(listener.sound.empty());  // not before the object starts
  // The earlier run left this static at false, so true here shows that a new run puts it back
  // before the start step applies the stored value.
  EXPECT_TRUE(GameDB::SFX_EN);
  // Several frames but one expected event: the start step must run once, not on each frame.
  engine_->RunFrames(3);
  EXPECT_EQ(listener.sound, (std::vector<std::pair<int, bool>>{{1, false}}));
  EXPECT_FALSE(GameDB::SFX_EN);
}

TEST_F(GameDBTest, StoreErrorsBecomeOneLogLine) {
  GameDB* db = StartDB();
  {
    // The table disappears under the running database, so the next insert fails in SQLite itself.
    RawDb raw(File());
    raw.Exec("DROP TABLE cars");
  }
  ScopedLogCapture log;
  db->_PurchaseCar("Jeep_03");
  const std::vector<std::string> lines = log.sink().Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot insert into 'cars'"), std::string::npos) << lines[0];
  // The list in memory must follow the file: a car that was not written is not owned.
  EXPECT_TRUE(db->car_list.empty());
}

TEST_F(GameDBTest, FailedWriteDoesNotStepTheCloudVersion) {
  prefs().SetInt("CL_OK", 1);
  GameDB* db = StartDB();
  {
    RawDb raw(File());
    raw.Exec("DROP TABLE paid");
  }
  ScopedLogCapture log;
  db->_PurchaseScene("Tuning");
  EXPECT_EQ(db->_GetDeviceCloudVersion(), 0);
  // The next write that works counts from 0 to 1, so the failed one left no step behind, neither
  // then nor added later.
  db->_PurchaseCar("Jeep_03");
  EXPECT_EQ(db->_GetDeviceCloudVersion(), 1);
}

TEST_F(GameDBTest, AWriteThatFailsIsToldToThePlayerOnTheScenesNotice) {
  // Fixes the language, because the notice is compared word for word below.
  ASSERT_TRUE(Localization::SetLanguage("en"));
  GameDB* db = StartDB();
  // Nothing hands this panel to the database. That the component exists in the scene has to be
  // enough for the message to reach it.
  GameObject* panel = engine_->CreateGameObject("Notice");
  auto* notice = panel->AddComponent<NativeMessage>();
  notice->messagePanel = panel;
  notice->msgLB = engine_->CreateGameObject("Text", &panel->transform())->AddComponent<UILabel>();
  RawDb(File()).Exec("DROP TABLE paid");
  ScopedLogCapture log;
  db->_PurchaseScene("Tuning");
  EXPECT_EQ(notice->msgLB->text, "Progress could not be saved");
  // Emptied so that any text found after the next write must have come from that write.
  notice->msgLB->text.clear();
  db->_AddCoin(5);
  EXPECT_EQ(notice->msgLB->text, "") << "a write that worked says nothing";
}

TEST_F(GameDBTest, NoFileCanBeMadeWithoutAFolder) {
  // SQLite can create a file but not the folder it belongs in, so opening fails here and keeps
  // failing.
  settings_.data_dir = dir_ / "missing";
  Restart();
  ScopedLogCapture log;
  GameDB* db = MakeDB();
  EXPECT_TRUE(log.sink().Contains("No Create"));
  EXPECT_FALSE(log.sink().Contains("Created Setting DB"));
  // Zero, not the default of 65000: without a file there is no balance, and none is made up.
  EXPECT_EQ(db->_GetCoin(), 0);
  db->_AddCoin(5);  // reported, not thrown
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(GameDBTest, DamagedFileIsMovedAsideAndTheGameStartsAnew) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::string noise(10000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  // The temporary stream is closed at the end of this statement, so all the bytes are on disk
  // before the database looks at them.
  std::ofstream(File(), std::ios::binary) << noise;

  ScopedLogCapture log;
  GameDB* db = MakeDB();
  EXPECT_EQ(db->_GetCoin(), 65000);
  db->_AddCoin(5);
  EXPECT_EQ(db->_GetCoin(), 65005);
  std::vector<std::string> damaged;
  for (const std::string& line : log.sink().Lines())
    if (line.find("GAME.db is damaged") != std::string::npos) damaged.push_back(line);
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_NE(damaged[0].find("moved aside to GAME.db.damaged-1"), std::string::npos) << damaged[0];
  std::ifstream in(dir_ / "GAME.db.damaged-1", std::ios::binary);
  // The damaged file is moved, not rewritten: its content must still match byte for byte.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), noise);

  // The next damage gets a name of its own; the first one stays.
  engine_.reset();
  std::ofstream(File(), std::ios::binary | std::ios::trunc)
      << "not a database either, but long enough to look at";
  // A journal left by the run before belongs to the file just overwritten. SQLite could otherwise
  // apply its pages to the new content.
  fs::remove(dir_ / "GAME.db-wal");
  fs::remove(dir_ / "GAME.db-shm");
  Restart();
  db = MakeDB();
  EXPECT_EQ(db->_GetCoin(), 65000);
  EXPECT_TRUE(fs::exists(dir_ / "GAME.db.damaged-1"));
  EXPECT_TRUE(fs::exists(dir_ / "GAME.db.damaged-2"));
}

// The file out of reach when the game starts (here another program holds it locked), back
// within reach before a level is booked: the reward goes onto the real balance, never onto the
// 0 that the unreadable start showed.
TEST_F(GameDBTest, ARewardIsBookedOnTheBalanceInTheFileNeverOnOneThatCouldNotBeRead) {
  StartDB()->_SetCoin(70000);
  Restart();
  auto holder = std::make_unique<RawDb>(File());
  // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read. The exclusive locking
  // mode set first keeps readers out too.
  holder->Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT * FROM system_coin;");
  ScopedLogCapture log;
  GameDB* db = MakeDB();
  EXPECT_TRUE(log.sink().Contains("GAME.db cannot be opened"));
  EXPECT_EQ(db->_GetCoin(), 0);
  db->_AddCoin(250);  // still out of reach: refused, the file keeps its balance
  EXPECT_TRUE(log.sink().Contains("a change of 250 coins is not saved"));
  holder->Exec("COMMIT;");
  // In exclusive locking mode a COMMIT does not give the lock back; closing the connection does.
  holder.reset();
  db->_AddCoin(250);
  // 70000 + 250, not 70500: the refused reward is not kept for later. The same object also reaches
  // the file again without a restart.
  EXPECT_EQ(db->_GetCoin(), 70250);
  EXPECT_EQ(RawDb(File()).One("SELECT coin FROM system_coin"), "70250");
}

TEST_F(GameDBTest, ACoinThatIsNotANumberIsNoBalanceToAddTo) {
  StartDB();
  // Integer affinity converts only text that looks like a number, so SQLite stores this word as
  // text in the INT column.
  RawDb(File()).Exec("UPDATE system_coin SET coin = 'lots'");
  Restart();
  ScopedLogCapture log;
  GameDB* db = MakeDB();
  db->_AddCoin(250);
  EXPECT_TRUE(log.sink().Contains("the coin balance cannot be read"));
  // There is no backup to restore here, and the unreadable value is left as it stands, overwritten
  // neither by a default nor by the reward.
  EXPECT_EQ(RawDb(File()).One("SELECT coin FROM system_coin"), "lots");
}

// Progress lost to damage comes back from the backup taken at the last scene change, with one
// line saying what happened; without a backup the player is at least told.
TEST_F(GameDBTest, LostProgressIsRestoredFromTheBackupWithOneLine) {
  struct Case {
    const char* damage;
    std::function<void(const fs::path&)> apply;
    const char* line;
  };
  const auto sql = [](const char* statement) {
    return [statement](const fs::path& file) { RawDb(file).Exec(statement); };
  };
  const auto replace = [](const std::function<void(const fs::path&)>& make) {
    // The function is captured by copy because the parameter refers to a temporary made for the
    // call, which is gone long before the case is applied.
    return [make](const fs::path& file) {
      fs::remove(file);
      make(file);
    };
  };
  // The expected lines are matched as parts of the log line, so some cases give the whole sentence
  // and others only the reason or the outcome.
  const std::vector<Case> cases = {
      {"coin table dropped", sql("DROP TABLE system_coin"),
       "GAME.db is damaged (it has lost its coin table); moved aside to GAME.db.damaged-1 and "
       "restored from GAME.db.bak"},
      {"coin row deleted", sql("DELETE FROM system_coin"), "it has lost its coin balance"},
      {"coin not a number", sql("UPDATE system_coin SET coin = 'x'"),
       "it has lost a readable coin balance"},
      {"level table dropped", sql("DROP TABLE levels_V2"), "it has lost its level progress"},
      {"empty file", replace([](const fs::path& f) { std::ofstream{f}; }),
       "it has lost its coin table"},
      {"a folder in its place", replace([](const fs::path& f) { fs::create_directory(f); }),
       "GAME.db is damaged (it is not a file); moved aside to GAME.db.damaged-1 and restored"},
      {"noise", replace([](const fs::path& f) { std::ofstream{f} << std::string(5000, 'z'); }),
       "and restored from GAME.db.bak"},
      {"deleted", [](const fs::path& f) { fs::remove(f); },
       "GAME.db is missing; restored from GAME.db.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    engine_.reset();
    // An empty folder for each case keeps the name ending in damaged-1 valid; a file moved aside
    // earlier would push the number up.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Restart();
    GameDB* db = StartDB();
    db->_SetCoin(70000);
    db->_SetLevel(9);
    db->SaveBackup();
    db->_AddCoin(5);  // after the backup: what damage costs at most
    engine_.reset();
    // Takes away whatever journal the run left, so that the progress found later can come only
    // from the main file or the backup.
    for (const char* journal : {"GAME.db-wal", "GAME.db-shm"}) fs::remove(dir_ / journal);
    c.apply(File());
    Restart();
    ScopedLogCapture log;
    db = MakeDB();
    // Not 70005, even where only the level table was dropped: the whole file is replaced by the
    // backup, so every value goes back to the same moment.
    EXPECT_EQ(db->_GetCoin(), 70000);
    EXPECT_EQ(db->_GetMaxLevel_V2(), 9);
    EXPECT_TRUE(log.sink().Contains(c.line)) << ::testing::PrintToString(log.sink().Lines());
    EXPECT_TRUE(fs::exists(dir_ / "GAME.db.bak"));
  }
}

// The journal is folded in at every backup (scene changes), so it never grows past one level's
// writes: on a nearly full disk the journal, not the data, is what ran out of room first.
TEST_F(GameDBTest, TheBackupFoldsTheJournalIn) {
  GameDB* db = StartDB();
  for (int i = 0; i < 30; ++i) db->_AddCoin(1);
  EXPECT_GT(fs::file_size(dir_ / "GAME.db-wal"), 0u);
  db->SaveBackup();
  // The journal is cut to zero bytes but still exists, since the database stays open.
  EXPECT_EQ(fs::file_size(dir_ / "GAME.db-wal"), 0u);
  EXPECT_EQ(RawDb(dir_ / "GAME.db.bak").One("SELECT coin FROM system_coin"), "65030");
  // No temporary file may stay beside the finished backup.
  EXPECT_FALSE(fs::exists(dir_ / "GAME.db.bak.tmp"));
}

TEST_F(GameDBTest, WithoutABackupLostProgressIsToldNotHidden) {
  StartDB()->_SetCoin(70000);
  engine_.reset();
  RawDb(File()).Exec("DELETE FROM system_coin");
  Restart();
  ScopedLogCapture log;
  EXPECT_EQ(MakeDB()->_GetCoin(), 65000);
  EXPECT_TRUE(log.sink().Contains("GAME.db has lost its coin balance and there is no backup"));
}

// A run killed in the middle of its writes keeps every balance it had written.
TEST_F(GameDBTest, KilledRunLosesNoCommittedCoin) {
  // Makes the file before the fork, so the child counts up from 65000 and even an early kill
  // leaves a database to open.
  MakeDB();
  engine_.reset();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    Log::SetStderrEnabled(false);
    Engine engine(settings_);
    GameDB* db = engine.CreateGameObject("DATABASE")->AddComponent<GameDB>();
    for (;;) {
      db->_AddCoin(1);
      const int coin = db->_GetCoin();
      // A balance is reported only after _AddCoin has returned, so each number in the pipe stands
      // for a finished write. _exit leaves without running the exit work the child copied from the
      // test program.
      if (::write(fds[1], &coin, sizeof coin) != sizeof coin) ::_exit(2);
    }
  }
  ::close(fds[1]);
  int last = 0;
  int value = 0;
  // Wait for a few writes, then kill at once, mid-write most likely.
  for (int i = 0; i < 40 && ::read(fds[0], &value, sizeof value) == sizeof value; ++i) last = value;
  ::kill(pid, SIGKILL);
  // Balances sent before the kill are still in the pipe, so it is read to its end after the child
  // is reaped. That end is reached only because the parent closed its own write side and the child
  // is dead.
  int status = 0;
  ::waitpid(pid, &status, 0);
  while (::read(fds[0], &value, sizeof value) == sizeof value) last = value;
  ::close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GT(last, 65000);

  Restart();
  ScopedLogCapture log;
  GameDB* db = MakeDB();
  EXPECT_GE(db->_GetCoin(), last);
  // One more than the last report is allowed: the kill can fall after a write was committed and
  // before its number was sent. It cannot be two, as each is sent before the next begins.
  EXPECT_LE(db->_GetCoin(), last + 1);
  EXPECT_FALSE(log.sink().Contains("damaged"));
}

// The counter's lasting copy is the file's; prefs.json gets it at the next backup (or any
// preference save), and at a start the larger of the two wins and is written to both.
TEST_F(GameDBTest, TheCloudVersionIsKeptInTheFileAndMirroredToThePreference) {
  prefs().SetInt("CL_OK", 1);
  GameDB* db = MakeDB();
  for (int coin : {100, 200, 300}) db->_SetCoin(coin);
  EXPECT_EQ(db->_GetDeviceCloudVersion(), 3);
  EXPECT_EQ(RawDb(File()).One("PRAGMA user_version"), "3");
  // A second store on the same path shows what is on disk, not what the running engine holds in
  // memory; -1 means the key is not there yet.
  EXPECT_EQ(PreferenceStore(dir_ / "prefs.json").GetInt("C_V", -1), -1);  // not saved yet
  db->SaveBackup();
  EXPECT_EQ(PreferenceStore(dir_ / "prefs.json").GetInt("C_V", -1), 3);

  struct Case {
    const char* what;
    int preference;
    int want;
  };
  // After three changes the file holds 3. A preference of 1 loses to it, while 9 wins and is
  // written into the file. The second case has to be last, since the file keeps the 9.
  for (const Case& c : {Case{"the file leads", 1, 3}, Case{"the preference leads", 9, 9}}) {
    SCOPED_TRACE(c.what);
    Restart();
    prefs().SetInt("C_V", c.preference);
    EXPECT_EQ(MakeDB()->_GetDeviceCloudVersion(), c.want);
    EXPECT_EQ(PreferenceKeys::C_V.Get(), c.want);
    EXPECT_EQ(RawDb(File()).One("PRAGMA user_version"), std::to_string(c.want));
  }
}

// Which coin announcement the child of the next test is killed at.
int kill_at_announcement = 0;

// The cloud version counter is committed with the change it counts: a run killed right after a
// balance reached the file (as it is announced, before anything else runs) has counted it, and
// every vehicle bought before it, although prefs.json was not saved since the run began.
TEST_F(GameDBTest, KilledRunNeverLeavesTheCloudVersionBehindAWrittenChange) {
  struct Case {
    int kill_at;  // n-th balance announced after creation
    int coin;     // what the file holds then
    int version;  // the changes written by then
  };
  // The child's writes are balance 1001 (version 1), a car (version 2, no balance announced),
  // balance 1002 (version 3) and 1002 + 5 = 1007 (version 4). The second announcement therefore
  // comes at version 3, not 2.
  for (const Case& c : {Case{1, 1001, 1}, Case{2, 1002, 3}, Case{3, 1007, 4}}) {
    SCOPED_TRACE(c.kill_at);
    engine_.reset();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Restart();
    prefs().SetInt("CL_OK", 1);
    MakeDB();
    // CL_OK reaches the child through prefs.json, so this engine has to be gone before the fork.
    engine_.reset();
    kill_at_announcement = c.kill_at;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Log::SetStderrEnabled(false);
      Engine engine(settings_);
      PreferenceStore::Install(engine, dir_ / "prefs.json");
      GameDB* db = engine.CreateGameObject("DATABASE")->AddComponent<GameDB>();
      // Added after the object is made, so the announcement at creation is not counted. The plus
      // sign turns the lambda into a plain function pointer; it can capture nothing, which is why
      // the countdown is a global that the child inherits.
      GameDB::_OnRefreshCoin.Add(+[](int) {
        if (--kill_at_announcement == 0) ::raise(SIGKILL);
      });
      db->_SetCoin(1001);
      db->_PurchaseCar("Jeep_03");
      db->_SetCoin(1002);
      db->_AddCoin(5);
      ::_exit(3);  // the kill never came
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    Restart();
    GameDB* db = MakeDB();
    EXPECT_EQ(db->_GetCoin(), c.coin);
    EXPECT_EQ(db->_GetDeviceCloudVersion(), c.version);
    EXPECT_EQ(PreferenceKeys::C_V.Get(), c.version);
  }
}

// A booking (the next level and its reward) and a purchase (the item and its price) each go to
// the file whole: killed at any moment, a run leaves both halves or neither.
TEST_F(GameDBTest, KilledRunsNeverKeepHalfABookingOrHalfAPurchase) {
  struct Case {
    const char* what;
    std::function<void(GameDB&, int)> write;  // the n-th write, n = 1, 2, ...
    std::function<bool(int coin, const fs::path&)> whole;
  };
  const std::vector<Case> cases = {
      {"level booking",
       [](GameDB& db, int n) {
         GameDB::Batch booking(db);
         // The n-th booking opens level n + 1 and brings the coins to 65000 + 100 * n, so level 4
         // goes with 65300. A level without its reward, or the reverse, breaks this equation.
         db._SetLevel(n + 1);
         db._AddCoin(100);
         booking.Commit();
       },
       [](int coin, const fs::path& file) {
         const int level = std::stoi(RawDb(file).One("SELECT MaxLevel FROM levels_V2"));
         return coin == 65000 + 100 * (level - 1);
       }},
      {"vehicle purchase",
       [](GameDB& db, int n) {
         GameDB::Batch purchase(db);
         db._PurchaseCar("Car_" + std::to_string(n));
         db._PurchaseCoin(50);
         purchase.Commit();
       },
       [](int coin, const fs::path& file) {
         const int cars = std::stoi(RawDb(file).One("SELECT count(*) FROM cars"));
         // Each car costs 50, so three rows go with 64850. The check needs no count from the
         // child, only the two halves in the file.
         return coin == 65000 - 50 * cars;
       }},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
      engine_.reset();
      // Each child numbers its writes from 1 again, so it needs a new file. On an old one
      // _SetLevel would ignore the low numbers while the coins still grew, and the equation would
      // fail without any kill.
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      Restart();
      MakeDB();
      engine_.reset();
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(fds[0]);
        Log::SetStderrEnabled(false);
        Engine engine(settings_);
        GameDB* db = engine.CreateGameObject("DATABASE")->AddComponent<GameDB>();
        for (int n = 1;; ++n) {
          c.write(*db, n);
          if (::write(fds[1], &n, sizeof n) != sizeof n) ::_exit(2);
        }
      }
      ::close(fds[1]);
      // The number only paces the parent: it waits for 5 reports in round 0 and up to 38 in round
      // 11. Its value is not checked.
      int n = 0;
      // A different moment each round: a few writes in, then killed mid-write most likely.
      for (int i = 0; i < 5 + 3 * round && ::read(fds[0], &n, sizeof n) == sizeof n; ++i) {
      }
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ::close(fds[0]);
      ASSERT_TRUE(WIFSIGNALED(status));
      Restart();
      const int coin = MakeDB()->_GetCoin();
      EXPECT_TRUE(c.whole(coin, File())) << "coins " << coin;
    }
  }
}

}  // namespace
}  // namespace rl::testing
