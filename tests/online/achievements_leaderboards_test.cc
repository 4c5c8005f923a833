/*
 * Runs the achievement and leaderboard managers and the leaderboard panel against a real services
 * kit in a temporary folder, then reads back what reached the kit and the log. A test calls Start
 * to build an engine and kit for one platform, triggers a static sender or a panel button, and
 * checks kit_ and log_. Progress and best scores can be read straight after the call, while
 * completion callbacks need a further Frame. Start has to come first, because engine_ and kit_ are
 * null until then.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/log.h"
#include "online/archievement_manager.h"
#include "online/leaderboard_gui.h"
#include "online/leaderboard_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/reflection.h"
#include "platform/services/game_services.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// An engine on the given platform with a kit on a fresh data folder.
class OnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template has to be a mutable
    // string, and dir_ copies it only after the call.
    std::string templ = (fs::temp_directory_path() / "rl-online-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    // The engine goes before the folder, since its data directory lies inside dir_.
    engine_.reset();
    fs::remove_all(dir_);
  }
  // Each start is a fresh install: its own engine and data folder.
  void Start(RuntimePlatform platform, bool signed_in, bool as_the_game_installs_it = false) {
    // Assigning the new engine alone would construct it while the old one still exists; the reset
    // keeps two from overlapping.
    engine_.reset();
    // The first Start in a test uses dir_/1, the second dir_/2, so no session or score saved by an
    // earlier start is found by a later one.
    const fs::path data = dir_ / std::to_string(++starts_);
    fs::create_directories(data);
    EngineSettings settings;
    settings.platform = platform;
    settings.data_dir = data;
    engine_ = std::make_unique<Engine>(settings);
    GameServicesSettings services;
    services.data_dir = data;
    services.player_name = "Tester";
    // Has to run before Install, which receives the settings passed here.
    if (as_the_game_installs_it) LeaderboardManager::RankFastestFirst(services);
    kit_ = &GameServices::Install(*engine_, services);
    if (signed_in) {
      // The sign-in gets one frame to complete before its result is asserted.
      kit_->SignIn();
      Frame();
      ASSERT_TRUE(kit_->IsSignedIn());
    }
    // log_ lives as long as the fixture; clearing it here drops the lines of start-up and sign-in,
    // so a test counts only what it causes itself.
    log_.sink().Clear();
  }
  void Frame() { engine_->Frame(1.0f / 60); }
  // Counts the lines that begin with the manager's name. rfind with position 0 can match only at
  // the start, so a line that mentions the name later is not counted.
  int ReportLines() {
    int n = 0;
    for (const std::string& line : log_.sink().Lines())
      if (line.rfind("ArchievementManager", 0) == 0) ++n;
    return n;
  }

  fs::path dir_;
  int starts_ = 0;
  std::unique_ptr<Engine> engine_;
  GameServices* kit_ = nullptr;
  ScopedLogCapture log_;
};

// The id serves twice: as the achievement's key in the kit and as the end of the expected log
// line.
struct MapCase {
  void (*open)();
  const char* id;
};
const MapCase kMaps[] = {
    {&ArchievementManager::OpenedForest_Map01, "ForestMap01"},
    {&ArchievementManager::OpenedForest_Map02, "ForestMap02"},
    {&ArchievementManager::OpenedForest_Map03, "ForestMap03"},
    {&ArchievementManager::OpenedForest_Map04, "ForestMap04"},
    {&ArchievementManager::OpenedMission_Map01, "MissionMap01"},
    {&ArchievementManager::OpenedMission_Map02, "MissionMap02"},
    {&ArchievementManager::OpenedMission_Map03, "MissionMap03"},
};

TEST_F(OnlineTest, MapAchievementsOnAndroidSignedInLogAndComplete) {
  Start(RuntimePlatform::kAndroid, true);
  for (const MapCase& m : kMaps) {
    // Without this, the "Success Send" of ForestMap01 would still be in the log and break the
    // expected 0 for ForestMap02.
    log_.sink().Clear();
    m.open();
    EXPECT_EQ(log_.sink().Count(std::string("ArchievementManager ") + m.id), 1) << m.id;
    EXPECT_EQ(kit_->AchievementProgress(m.id), 100) << m.id;
    Frame();
    // Only the first racecourse map confirms the report in the log.
    EXPECT_EQ(log_.sink().Count("Success Send"), std::string(m.id) == "ForestMap01" ? 1 : 0)
        << m.id;
  }
  EXPECT_EQ(ArchievementManager::ForestMap01, "ForestMap01");
  EXPECT_EQ(ArchievementManager::CHALLENGE, "CHALLENGE");
}

TEST_F(OnlineTest, SuccessSendWaitsForTheKitsCompletion) {
  Start(RuntimePlatform::kAndroid, true);
  ArchievementManager::OpenedForest_Map01();
  EXPECT_EQ(log_.sink().Count("Success Send"), 0);
  Frame();
  EXPECT_EQ(log_.sink().Count("Success Send"), 1);
}

TEST_F(OnlineTest, AchievementsNeedAndroidAndASignedInPlayer) {
  struct Case {
    RuntimePlatform platform;
    bool signed_in;
  };
  // Each case misses exactly one of the two conditions: Android without a player, then a player on
  // desktop and on iOS.
  for (const Case c : {Case{RuntimePlatform::kAndroid, false},
                       Case{RuntimePlatform::kDesktop, true}, Case{RuntimePlatform::kIOS, true}}) {
    Start(c.platform, c.signed_in);
    for (const MapCase& m : kMaps) m.open();
    ArchievementManager::Challenge_Set(37);
    ArchievementManager::ShowAchievementsUI();
    Frame();
    EXPECT_EQ(ReportLines(), 0) << static_cast<int>(c.platform) << c.signed_in;
    EXPECT_EQ(log_.sink().Count("Success Send"), 0);
    EXPECT_TRUE(kit_->achievements().empty());
    // The view itself asks only for Android; the menu signs in before offering it.
    EXPECT_EQ(kit_->last_view_request().view, c.platform == RuntimePlatform::kAndroid
                                                  ? ServicesView::kAchievements
                                                  : ServicesView::kNone);
  }
}

TEST_F(OnlineTest, ChallengeProgressIsTheLevelNumber) {
  Start(RuntimePlatform::kAndroid, true);
  ArchievementManager::Challenge_Set(37);
  EXPECT_EQ(log_.sink().Count("ArchievementManager CHALLENGE"), 1);
  EXPECT_EQ(kit_->AchievementProgress("CHALLENGE"), 37);
  // Exactly the level, also where level / 100 * 100 in floating point would fall short.
  ArchievementManager::Challenge_Set(29);  // lower: the kit keeps 37
  // In double precision 58 / 100 * 100 comes out just under 58, and cutting that to a whole number
  // would store 57.
  ArchievementManager::Challenge_Set(58);
  EXPECT_EQ(kit_->AchievementProgress("CHALLENGE"), 58);
  ArchievementManager::Challenge_Set(100);
  EXPECT_EQ(kit_->AchievementProgress("CHALLENGE"), 100);
  Frame();
  // Unlike ForestMap01, the challenge confirms nothing in the log; the frame just before gives a
  // callback the chance to run.
  EXPECT_EQ(log_.sink().Count("Success Send"), 0);
}

TEST_F(OnlineTest, AchievementsViewOpensOnAndroid) {
  Start(RuntimePlatform::kAndroid, true);
  ArchievementManager::ShowAchievementsUI();
  EXPECT_EQ(kit_->last_view_request().view, ServicesView::kAchievements);
}

// The senders are static and can be called directly, while the openers are member functions and
// need a LeaderboardGUI object.
struct BoardCase {
  void (*send)(int64_t);
  void (LeaderboardGUI::*open)();
  const char* board;
};
const BoardCase kBoards[] = {
    {&LeaderboardManager::Send_Forest_Map_01, &LeaderboardGUI::Open_LD_Forest_Map_01,
     "LD_Forest_Map_01"},
    {&LeaderboardManager::Send_Forest_Map_02, &LeaderboardGUI::Open_LD_Forest_Map_02,
     "LD_Forest_Map_02"},
    {&LeaderboardManager::Send_Forest_Map_03, &LeaderboardGUI::Open_LD_Forest_Map_03,
     "LD_Forest_Map_03"},
    {&LeaderboardManager::Send_Forest_Map_04, &LeaderboardGUI::Open_LD_Forest_Map_04,
     "LD_Forest_Map_04"},
};

TEST_F(OnlineTest, ScoresGoToTheirOwnBoardOnAndroidOnly) {
  Start(RuntimePlatform::kAndroid, true);
  // The boards get 750, 760, 770 and 780, so a score sent to the wrong board does not match.
  int64_t score = 750;
  for (const BoardCase& b : kBoards) {
    b.send(score);
    EXPECT_EQ(kit_->BestScore(b.board, LeaderboardTimeScope::kAllTime), score) << b.board;
    score += 10;
  }
  EXPECT_EQ(LeaderboardManager::LD_Forest_Map_03, "LD_Forest_Map_03");

  for (RuntimePlatform platform : {RuntimePlatform::kDesktop, RuntimePlatform::kIOS}) {
    Start(platform, true);
    for (const BoardCase& b : kBoards) b.send(750);
    Frame();
    for (const BoardCase& b : kBoards) {
      EXPECT_FALSE(kit_->BestScore(b.board, LeaderboardTimeScope::kAllTime)) << b.board;
    }
  }
  EXPECT_TRUE(log_.sink().Lines().empty());
}

TEST_F(OnlineTest, TheGamesRacecourseBoardsKeepTheFastestRun) {
  Start(RuntimePlatform::kAndroid, true, true);
  for (const BoardCase& b : kBoards) {
    // The fastest time is in the middle, so keeping the first, the last or the highest score would
    // each fail.
    for (int64_t score : {900, 750, 800}) b.send(score);
    EXPECT_EQ(kit_->BestScore(b.board, LeaderboardTimeScope::kAllTime), 750) << b.board;
  }
}

TEST_F(OnlineTest, PanelButtonsOpenTheirOwnBoardForTheDayOnEveryPlatform) {
  for (RuntimePlatform platform : {RuntimePlatform::kDesktop, RuntimePlatform::kAndroid}) {
    Start(platform, false);  // no sign-in test on the view buttons
    GameObject* menu = engine_->CreateGameObject("Leaderboards");
    GameObject* panel = engine_->CreateGameObject("Panel", &menu->transform());
    // Hidden beforehand, so that the later active state can only come from OpenLeaderBoardGUI.
    panel->SetActive(false);
    LeaderboardGUI* gui = menu->AddComponent<LeaderboardGUI>();
    gui->panel = Handle<GameObject>(panel);
    EXPECT_EQ(LeaderboardGUI::instance.get(), gui);

    gui->OpenLeaderBoardGUI();
    EXPECT_TRUE(panel->activeSelf());
    for (const BoardCase& b : kBoards) {
      (gui->*b.open)();
      EXPECT_EQ(kit_->last_view_request(),
                (ViewRequest{ServicesView::kLeaderboard, b.board, LeaderboardTimeScope::kToday}));
    }
    gui->ClosePanel();
    EXPECT_FALSE(panel->activeSelf());
    // Destroy takes effect with the next frame, which therefore runs before the instance handle is
    // expected to be empty.
    engine_->Destroy(menu);
    Frame();
    EXPECT_FALSE(LeaderboardGUI::instance);
  }
}

// Names looked up as strings are not checked by the compiler, so this test is what fails when the
// panel field or one of these methods is renamed or left unregistered.
TEST_F(OnlineTest, PanelMethodsAreBindableByName) {
  Start(RuntimePlatform::kDesktop, false);
  const TypeInfo* type = TypeRegistry::Global().Register<LeaderboardGUI>();
  ASSERT_NE(type->FindField("panel"), nullptr);
  GameObject* menu = engine_->CreateGameObject("Leaderboards");
  GameObject* panel = engine_->CreateGameObject("Panel", &menu->transform());
  LeaderboardGUI* gui = menu->AddComponent<LeaderboardGUI>();
  gui->panel = Handle<GameObject>(panel);
  // Closing comes first because the new panel starts active; in this order both calls change its
  // state.
  for (const char* name : {"ClosePanel", "OpenLeaderBoardGUI"}) {
    const MethodInfo* method = type->FindMethod(name);
    ASSERT_NE(method, nullptr) << name;
    method->call(*gui);
    EXPECT_EQ(panel->activeSelf(), std::string(name) == "OpenLeaderBoardGUI");
  }
  const MethodInfo* open4 = type->FindMethod("Open_LD_Forest_Map_04");
  ASSERT_NE(open4, nullptr);
  open4->call(*gui);
  EXPECT_EQ(kit_->last_view_request().board, "LD_Forest_Map_04");
}

}  // namespace
}  // namespace rl
