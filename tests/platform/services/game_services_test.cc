#include "platform/services/game_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/handle.h"
#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// 2025-12-17, a Wednesday, 12:00 UTC.
const system_clock::time_point kWednesdayNoon =
    system_clock::time_point(std::chrono::seconds(1765972800));

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Records the kit's notifications.
struct Listener : Tracked {
  std::vector<std::pair<SignInStatus, std::string>> statuses;
  std::vector<SyncResult> syncs;
  std::vector<ViewRequest> views;
  void GameServices__OnSignInStatus(SignInStatus status, std::string error) {
    statuses.emplace_back(status, std::move(error));
  }
  void GameServices__OnSyncComplete(SyncResult result) { syncs.push_back(std::move(result)); }
  void GameServices__OnShowView(ViewRequest request) { views.push_back(std::move(request)); }
  Listener() {
    GameServices::_OnSignInStatus.Add(this, &Listener::GameServices__OnSignInStatus);
    GameServices::_OnSyncComplete.Add(this, &Listener::GameServices__OnSyncComplete);
    GameServices::_OnShowView.Add(this, &Listener::GameServices__OnShowView);
  }
  ~Listener() override {
    GameServices::_OnSignInStatus.Remove(this, &Listener::GameServices__OnSignInStatus);
    GameServices::_OnSyncComplete.Remove(this, &Listener::GameServices__OnSyncComplete);
    GameServices::_OnShowView.Remove(this, &Listener::GameServices__OnShowView);
  }
};

class GameServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "rl-services-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A kit on data folder `name`, all kits sharing root/cloud, reading the test's clock.
  GameServicesSettings Settings(const std::string& name = "a") {
    GameServicesSettings s;
    s.data_dir = root_ / name;
    s.cloud_dir = root_ / "cloud";
    s.player_name = "Tester";
    s.clock = [this] { return now_; };
    return s;
  }
  std::unique_ptr<GameServices> SignedInKit(const std::string& name = "a") {
    auto kit = std::make_unique<GameServices>(Settings(name));
    kit->SignIn();
    kit->DeliverPending();
    EXPECT_TRUE(kit->IsSignedIn());
    return kit;
  }

  fs::path root_;
  system_clock::time_point now_ = kWednesdayNoon;
  ScopedLogCapture log_;
};

TEST_F(GameServicesTest, SignInAndOutCompleteLaterAndSurviveARestart) {
  Listener listener;
  {
    GameServicesSettings settings = Settings();
    settings.player_name = "Alice";
    GameServices kit(settings);
    EXPECT_FALSE(kit.IsSignedIn());
    EXPECT_EQ(kit.PlayerName(), "");
    std::vector<std::pair<SignInStatus, std::string>> results;
    kit.SignIn([&](SignInStatus s, const std::string& e) { results.emplace_back(s, e); });
    EXPECT_TRUE(results.empty()) << "completed inside the call";
    EXPECT_FALSE(kit.IsSignedIn());
    kit.DeliverPending();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, SignInStatus::kSignedIn);
    EXPECT_EQ(results[0].second, "");
    ASSERT_EQ(listener.statuses.size(), 1u);
    EXPECT_EQ(listener.statuses[0].first, SignInStatus::kSignedIn);
    EXPECT_TRUE(kit.IsSignedIn());
    EXPECT_EQ(kit.PlayerName(), "Alice");
    EXPECT_EQ(kit.PlayerAlias(), "Alice");
    EXPECT_TRUE(log_.sink().Contains("signed in as Alice"));
  }
  {
    // No configured name now: the profile keeps the name it signed in with.
    GameServicesSettings settings = Settings();
    settings.player_name.clear();
    GameServices kit(settings);
    EXPECT_TRUE(kit.IsSignedIn());
    EXPECT_EQ(kit.PlayerName(), "Alice");
    std::optional<std::pair<bool, std::string>> out;
    kit.SignOut([&](bool ok, const std::string& e) { out.emplace(ok, e); });
    EXPECT_FALSE(out.has_value());
    EXPECT_TRUE(kit.IsSignedIn());
    kit.DeliverPending();
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->first);
    EXPECT_EQ(out->second, "");
    EXPECT_FALSE(kit.IsSignedIn());
    EXPECT_EQ(kit.PlayerName(), "");
    EXPECT_EQ(listener.statuses.size(), 1u) << "a sign-out must not read as a sign-in status";
  }
  GameServices kit(Settings());
  EXPECT_FALSE(kit.IsSignedIn());
}

TEST_F(GameServicesTest, TurnedOffServiceFailsSignInWithAnError) {
  Listener listener;
  GameServicesSettings settings = Settings();
  settings.enabled = false;
  GameServices kit(settings);
  std::optional<SignInStatus> status;
  std::string error;
  kit.SignIn([&](SignInStatus s, const std::string& e) { status = s, error = e; });
  kit.DeliverPending();
  EXPECT_EQ(status, SignInStatus::kFailed);
  EXPECT_FALSE(error.empty());
  ASSERT_EQ(listener.statuses.size(), 1u);
  EXPECT_EQ(listener.statuses[0].first, SignInStatus::kFailed);
  EXPECT_EQ(listener.statuses[0].second, error);
  EXPECT_FALSE(kit.IsSignedIn());
  GameServices again(Settings());
  EXPECT_FALSE(again.IsSignedIn());
}

TEST_F(GameServicesTest, AchievementProgressNeverGoesDownAndPersists) {
  struct Case {
    double report;
    double stored_after;
    bool accepted;
  };
  const Case cases[] = {
      {37, 37, true},
      {12, 37, true},  // lower: kept at 37, still a success
      {37.5, 37.5, true},
      {std::numeric_limits<double>::quiet_NaN(), 37.5, false},
      {std::numeric_limits<double>::infinity(), 37.5, false},
      {250, 100, true},  // past complete counts as complete
      {99, 100, true},
  };
  {
    auto kit = SignedInKit();
    for (const Case& c : cases) {
      std::optional<std::string> error;
      kit->ReportAchievementProgress("CHALLENGE", c.report,
                                     [&](const std::string& e) { error = e; });
      EXPECT_FALSE(error.has_value());
      kit->DeliverPending();
      ASSERT_TRUE(error.has_value()) << c.report;
      EXPECT_EQ(error->empty(), c.accepted) << c.report << ": " << *error;
      EXPECT_EQ(kit->AchievementProgress("CHALLENGE"), c.stored_after) << c.report;
    }
    kit->ReportAchievementProgress("ForestMap01", 100);
    EXPECT_EQ(kit->AchievementProgress("never"), 0);
  }
  GameServices kit(Settings());
  EXPECT_EQ(kit.AchievementProgress("CHALLENGE"), 100);
  EXPECT_EQ(kit.AchievementProgress("ForestMap01"), 100);
  EXPECT_EQ(kit.achievements().size(), 2u);
}

TEST_F(GameServicesTest, SignedOutReportsAreRefusedAndStoreNothing) {
  GameServices kit(Settings());
  std::vector<std::string> errors;
  auto record = [&](const std::string& e) { errors.push_back(e); };
  kit.ReportAchievementProgress("ForestMap02", 100, record);
  kit.ReportScore("LD_Forest_Map_01", 750, record);
  kit.DeliverPending();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "not signed in");
  EXPECT_EQ(errors[1], "not signed in");
  EXPECT_EQ(kit.AchievementProgress("ForestMap02"), 0);
  EXPECT_FALSE(kit.BestScore("LD_Forest_Map_01", LeaderboardTimeScope::kAllTime));
}

TEST_F(GameServicesTest, BestScoreByTimeScopeAndBoardOrder) {
  using S = LeaderboardTimeScope;
  const std::string board = "LD_Forest_Map_01";
  auto kit = SignedInKit();
  EXPECT_FALSE(kit->BestScore(board, S::kAllTime));
  kit->ReportScore(board, 900);
  kit->ReportScore(board, 700);
  now_ += hours(24);  // Thursday
  kit->ReportScore(board, 800);
  kit->ReportScore("other", 5);

  struct Case {
    ScoreOrder order;
    S scope;
    std::optional<int64_t> best;
  };
  auto check = [&](GameServices& k, const std::vector<Case>& cases, const char* when) {
    for (const Case& c : cases) {
      k.SetScoreOrder(board, c.order);
      EXPECT_EQ(k.BestScore(board, c.scope), c.best)
          << when << " scope " << static_cast<int>(c.scope) << " order "
          << static_cast<int>(c.order);
    }
  };
  const ScoreOrder kLarger = ScoreOrder::kLargerIsBetter, kSmaller = ScoreOrder::kSmallerIsBetter;
  check(*kit,
        {{kLarger, S::kToday, 800},
         {kLarger, S::kWeek, 900},
         {kLarger, S::kAllTime, 900},
         {kSmaller, S::kToday, 800},
         {kSmaller, S::kWeek, 700},
         {kSmaller, S::kAllTime, 700}},
        "Thursday");

  now_ = kWednesdayNoon + hours(24 * 5);  // next Monday: a new day and a new week
  GameServices restarted(Settings());
  check(restarted,
        {{kLarger, S::kToday, std::nullopt},
         {kLarger, S::kWeek, std::nullopt},
         {kLarger, S::kAllTime, 900},
         {kSmaller, S::kAllTime, 700}},
        "next Monday");
  EXPECT_EQ(restarted.BestScore("other", S::kAllTime), 5);
}

TEST_F(GameServicesTest, SmallerIsBetterBoardsComeFromTheConfiguration) {
  const Config config = Config::FromJson(nlohmann::json::parse(
      R"({"services": {"smaller_is_better": " LD_A ,LD_B", "cloud_folder": "sync",
                       "player_name": "Cfg", "enabled": false}})"));
  const GameServicesSettings s = GameServicesSettings::FromConfig(config, root_ / "a");
  EXPECT_EQ(s.cloud_dir, root_ / "a" / "sync");
  EXPECT_EQ(s.player_name, "Cfg");
  EXPECT_FALSE(s.enabled);
  GameServices kit(s);
  EXPECT_EQ(kit.score_order("LD_A"), ScoreOrder::kSmallerIsBetter);
  EXPECT_EQ(kit.score_order("LD_B"), ScoreOrder::kSmallerIsBetter);
  EXPECT_EQ(kit.score_order("LD_C"), ScoreOrder::kLargerIsBetter);

  const GameServicesSettings defaults = GameServicesSettings::FromConfig(Config(), root_ / "a");
  EXPECT_EQ(GameServices(defaults).cloud_dir(), root_ / "a" / "cloud");
  EXPECT_TRUE(defaults.enabled);
}

TEST_F(GameServicesTest, CompletionsArriveOnTheNextFrameNeverInsideTheRequest) {
  Listener listener;
  std::vector<std::string> order;
  {
    Engine engine;
    GameServices& kit = GameServices::Install(engine, Settings());
    EXPECT_EQ(GameServices::Find(), &kit);
    EXPECT_EQ(&GameServices::Install(engine, Settings()), &kit);

    kit.SignIn([&](SignInStatus, const std::string&) {
      order.push_back("signed in");
      // Asked from inside a completion: waits for the next frame.
      kit.ReportAchievementProgress("A", 50, [&](const std::string&) { order.push_back("A"); });
    });
    kit.ShowLeaderboardView("LD_Forest_Map_03", LeaderboardTimeScope::kWeek);
    EXPECT_EQ(kit.last_view_request(), (ViewRequest{ServicesView::kLeaderboard, "LD_Forest_Map_03",
                                                    LeaderboardTimeScope::kWeek}));
    EXPECT_EQ(log_.sink().Count("game services: leaderboard view LD_Forest_Map_03 (this week) "
                                "requested"),
              1);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(listener.views.empty());

    engine.Frame(1.0f / 60);
    EXPECT_EQ(order, std::vector<std::string>{"signed in"});
    ASSERT_EQ(listener.views.size(), 1u);
    EXPECT_EQ(listener.views[0], kit.last_view_request());
    engine.Frame(1.0f / 60);
    EXPECT_EQ(order, (std::vector<std::string>{"signed in", "A"}));
    engine.Frame(1.0f / 60);
    EXPECT_EQ(order.size(), 2u) << "each completion runs once";
    EXPECT_EQ(listener.statuses.size(), 1u);
  }
  EXPECT_EQ(GameServices::Find(), nullptr) << "the engine's kit is gone";
}

TEST_F(GameServicesTest, CloudStoreSynchronisesTwoKitsThroughOneFolder) {
  Listener listener;
  auto a = SignedInKit("a");
  auto b = SignedInKit("b");

  a->SetCloudInt64("COIN", 120000);
  a->SetCloudString("CAR_DEPOV2", "CarA:CarB:");
  EXPECT_EQ(a->GetCloudInt64("COIN"), 120000) << "reads see local writes before a sync";
  a->Synchronize();
  EXPECT_TRUE(listener.syncs.empty()) << "the notification waits for delivery";
  b->Synchronize();
  EXPECT_EQ(b->GetCloudInt64("COIN"), 120000);
  EXPECT_EQ(b->GetCloudString("CAR_DEPOV2"), "CarA:CarB:");

  // Both change COIN; b's write is the later one and wins whatever order they sync in.
  now_ += milliseconds(10);
  a->SetCloudInt64("COIN", 5);
  now_ += milliseconds(10);
  b->SetCloudInt64("COIN", 7);
  b->SetCloudString("LAST_UPDATE", "18.12.2025");
  b->Synchronize();
  a->Synchronize();
  EXPECT_EQ(a->GetCloudInt64("COIN"), 7);
  EXPECT_EQ(a->GetCloudString("LAST_UPDATE"), "18.12.2025");
  b->Synchronize();
  EXPECT_EQ(b->GetCloudInt64("COIN"), 7);

  // A write made before a restart is still sent by the next synchronise.
  now_ += milliseconds(10);
  a->SetCloudInt64("VERSION", 9);
  a->DeliverPending();  // a kit drops what it has not delivered when it goes
  a.reset();
  a = std::make_unique<GameServices>(Settings("a"));
  a->Synchronize();
  b->Synchronize();
  EXPECT_EQ(b->GetCloudInt64("VERSION"), 9);

  EXPECT_EQ(b->GetCloudInt64("absent"), 0);
  EXPECT_FALSE(b->HasCloudKey("absent"));
  EXPECT_EQ(b->GetCloudString("absent"), "");
  b->SetCloudString("COIN", "not a number");
  EXPECT_EQ(b->GetCloudInt64("COIN"), 0);

  a->DeliverPending();
  b->DeliverPending();
  ASSERT_EQ(listener.syncs.size(), 7u);
  for (const SyncResult& r : listener.syncs) EXPECT_TRUE(r.success) << r.error;
}

TEST_F(GameServicesTest, SynchroniseWhileSignedOutFailsAndTouchesNoFolder) {
  Listener listener;
  GameServices kit(Settings());
  kit.SetCloudInt64("COIN", 3);
  kit.Synchronize();
  kit.DeliverPending();
  ASSERT_EQ(listener.syncs.size(), 1u);
  EXPECT_FALSE(listener.syncs[0].success);
  EXPECT_EQ(listener.syncs[0].error, "not signed in");
  EXPECT_FALSE(fs::exists(root_ / "cloud"));
  EXPECT_EQ(kit.GetCloudInt64("COIN"), 3);
}

TEST_F(GameServicesTest, UnusableCloudFolderFailsTheSyncAndLosesNoWrite) {
  Listener listener;
  WriteBytes(root_ / "blocker", "a file where a folder should be");
  GameServicesSettings broken = Settings();
  broken.cloud_dir = root_ / "blocker" / "cloud";
  {
    GameServices kit(broken);
    kit.SignIn();
    kit.DeliverPending();
    kit.SetCloudInt64("COIN", 42);
    kit.Synchronize();
    kit.DeliverPending();
    ASSERT_EQ(listener.syncs.size(), 1u);
    EXPECT_FALSE(listener.syncs[0].success);
    EXPECT_FALSE(listener.syncs[0].error.empty());
    EXPECT_TRUE(log_.sink().Contains("cloud synchronisation with"));
    EXPECT_EQ(kit.GetCloudInt64("COIN"), 42);
  }
  // The same data folder pointed at a folder that works: the write still goes out.
  auto kit = std::make_unique<GameServices>(Settings("a"));
  kit->Synchronize();
  auto other = SignedInKit("b");
  other->Synchronize();
  EXPECT_EQ(other->GetCloudInt64("COIN"), 42);
}

TEST_F(GameServicesTest, DamagedFilesAreMovedAsideAndTheKitCarriesOn) {
  {
    auto kit = SignedInKit("a");
    kit->ReportAchievementProgress("ForestMap01", 100);
    kit->SetCloudInt64("COIN", 11);
    kit->Synchronize();
  }
  // The kit's store: both the file and its backup damaged, so nothing good is left to read.
  const fs::path store = root_ / "a" / "game_services.json";
  WriteBytes(store, "{\"int\": {\"signed_in\": 1");
  WriteBytes(fs::path(store.string() + ".bak"), "garbage");
  // The shared copy too.
  const fs::path shared = root_ / "cloud" / "cloud_store.json";
  WriteBytes(shared, "not json");
  WriteBytes(fs::path(shared.string() + ".bak"), "not json either");

  auto kit = std::make_unique<GameServices>(Settings("a"));
  EXPECT_TRUE(fs::exists(store.string() + ".damaged-1"));
  EXPECT_TRUE(log_.sink().Contains("is damaged"));
  EXPECT_FALSE(kit->IsSignedIn()) << "nothing readable, so a fresh profile";
  kit->SignIn();
  kit->DeliverPending();
  kit->ReportAchievementProgress("ForestMap02", 100);
  EXPECT_EQ(kit->AchievementProgress("ForestMap02"), 100);

  // A second kit with its own copy of COIN rebuilds the shared copy after it is set aside.
  auto b = SignedInKit("b");
  b->SetCloudInt64("COIN", 12);
  b->Synchronize();
  EXPECT_TRUE(fs::exists(shared.string() + ".damaged-1"));
  kit->Synchronize();
  EXPECT_EQ(kit->GetCloudInt64("COIN"), 12);
  kit.reset();
  EXPECT_EQ(GameServices(Settings("a")).AchievementProgress("ForestMap02"), 100);
}

TEST_F(GameServicesTest, ANumberNoDoubleHoldsDamagesTheFileNotTheGame) {
  {
    auto kit = SignedInKit("a");
    kit->SetCloudInt64("COIN", 11);
    kit->Synchronize();
  }
  // One such shared copy would otherwise stop every device that synchronises with it.
  const std::string unreadable = R"({"version":1,"int":{},"float":{"x":1e999},"string":{}})";
  const fs::path store = root_ / "a" / "game_services.json";
  const fs::path shared = root_ / "cloud" / "cloud_store.json";
  WriteBytes(store, unreadable);
  WriteBytes(shared, unreadable);
  auto kit = std::make_unique<GameServices>(Settings("a"));
  EXPECT_TRUE(fs::exists(store.string() + ".damaged-1"));
  EXPECT_TRUE(kit->IsSignedIn()) << "the backup took over";
  kit->Synchronize();
  EXPECT_TRUE(fs::exists(shared.string() + ".damaged-1"));
  EXPECT_EQ(kit->GetCloudInt64("COIN"), 11);
  EXPECT_FALSE(log_.sink().Contains("synchronisation with"));
}

TEST_F(GameServicesTest, DamagedPartOfAGoodFileIsKeptAside) {
  // A well-formed store file whose achievements text is not what the kit writes.
  WriteBytes(root_ / "a" / "game_services.json",
             R"({"version":1,"int":{"signed_in":1},"float":{},)"
             R"("string":{"player_name":"Tester","achievements":"{\"X\": \"half\"}"}})");
  GameServices kit(Settings("a"));
  EXPECT_TRUE(kit.IsSignedIn());
  EXPECT_TRUE(kit.achievements().empty());
  EXPECT_TRUE(log_.sink().Contains("kept as \"achievements.damaged-1\""));
  std::ifstream in(root_ / "a" / "game_services.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("achievements.damaged-1"), std::string::npos);
  EXPECT_NE(text.find("half"), std::string::npos);
}

}  // namespace
}  // namespace rl
