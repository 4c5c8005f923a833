// The timed racecourse run: the one-second clock on its worker, bands, the finish panel, pause
// and the score's way to the map's board through the sign-in.

#include "levels/racecourse_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/game_app.h"
#include "core/log.h"
#include "levels/finish_dedect.h"
#include "levels/start_dedect.h"
#include "online/leaderboard_best_view.h"
#include "online/leaderboard_manager.h"
#include "platform/engine/engine.h"
#include "platform/ui/localization.h"
#include "support/game_event_test_access.h"
#include "vehicle/car_damage.h"
#include "vehicle/vehicle_recovery.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// The fixture wires a RacecourseMode by hand to plain labels and panels, with no track or vehicle.
// The tests play the start line, damage, recovery and finish by raising the static events the mode
// answers to, and read the result back from its fields, its labels and the score kit.
class RacecourseTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(RuntimePlatform::kAndroid); }
  // The engine goes before its data folder is deleted, so nothing is still using the files when
  // they disappear.
  void TearDown() override {
    engine_.reset();
    fs::remove_all(dir_);
  }
  // Builds a fresh engine, kit and mode for one platform. SetUp has already run it once for
  // Android, so a test that calls it again replaces everything, and any pointer taken from kit_ or
  // mode_ before that is stale.
  void Begin(RuntimePlatform platform) {
    engine_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
    std::string templ = (fs::temp_directory_path() / "rl-race-XXXXXX").string();
    // mkdtemp replaces the six X's in place, which is why it gets the string's own buffer;
    // afterwards templ holds the real folder name.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    RegisterComponents();
    EngineSettings settings;
    settings.platform = platform;
    settings.data_dir = dir_;
    settings.content_dir = RL_CONTENT_DIR;
    engine_ = std::make_unique<Engine>(settings);
    GameServicesSettings services;
    services.data_dir = dir_;
    services.player_name = "Tester";
    // The ranking is written into the settings, so it has to come before Install reads them.
    LeaderboardManager::RankFastestFirst(services);
    kit_ = &GameServices::Install(*engine_, services);
    GameObject* flow = engine_->CreateGameObject("LevelFlow");
    mode_ = flow->AddComponent<RacecourseMode>();
    for (auto [field, name] : {std::pair{&mode_->timeLB, "time"},
                               {&mode_->damageLB, "damage"},
                               {&mode_->bonusLB, "bonus"},
                               {&mode_->totalLB, "total"},
                               {&mode_->successTimeLB, "final"},
                               {&mode_->sendScoreLB, "send"},
                               {&mode_->limitLb01, "band1"},
                               {&mode_->limitLb02, "band2"},
                               {&mode_->limitLb03, "band3"}})
      *field = engine_->CreateGameObject(name)->AddComponent<UILabel>();
    mode_->sendScoreButton = engine_->CreateGameObject("sendButton")->AddComponent<UISprite>();
    for (auto [field, name] : {std::pair{&mode_->pausePanel, "pause"},
                               {&mode_->controlPanel, "controls"},
                               {&mode_->buttonsPanel, "buttons"},
                               {&mode_->successPanel, "success"}})
      *field = engine_->CreateGameObject(name);
    mode_->pausePanel->SetActive(false);
    mode_->successPanel->SetActive(false);
    // Three bands of a limit in seconds and the coins it pays. They are set before the first frame
    // below, after which the tests expect the band labels to be filled in.
    mode_->limit_01 = 60;
    mode_->bonus_01 = 1500;
    mode_->limit_02 = 90;
    mode_->bonus_02 = 1000;
    mode_->limit_03 = 120;
    mode_->bonus_03 = 250;
    Run(0.02f);
  }
  // Game seconds in 20 ms frames, then every tick due handed out.
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame instead of cutting off: 0.9 s gives 45 frames, 10.5 s
    // gives 525.
    engine_->RunFrames(static_cast<int>(seconds * 50 + 0.5f), 0.02f);
    // There may be no timer yet, hence the check. Flush waits for the ticks the clock still owes,
    // and the zero-length frame after it lets the engine deal with them without moving game time
    // on.
    if (mode_->gameTimer) mode_->gameTimer->Flush();
    engine_->Frame(0.0f);
  }
  std::string Text(const Handle<UILabel>& label) { return label->text; }

  fs::path dir_;
  std::unique_ptr<Engine> engine_;
  // Neither this nor mode_ is owned here; both are set anew by each Begin.
  GameServices* kit_ = nullptr;
  RacecourseMode* mode_ = nullptr;
};

TEST_F(RacecourseTest, BandsAreInclusiveAndASlowRunEarnsFiveHundred) {
  EXPECT_EQ(Text(mode_->limitLb01), "60 s: 1,500");
  EXPECT_EQ(Text(mode_->limitLb03), "120 s: 250");
  // Turkish writes its own unit and groups thousands with a dot.
  ASSERT_TRUE(Localization::SetLanguage("tr"));
  EXPECT_EQ(RacecourseMode::BandText(90, 3000), "90 sn: 3.000");
  EXPECT_EQ(RacecourseMode::SecondsText(75), "75 sn");
  // The language is set through a static call, not on this engine, so it is put back for the later
  // checks that compare English text.
  ASSERT_TRUE(Localization::SetLanguage("en"));
  EXPECT_EQ(RacecourseMode::BandText(90, 3000), "90 s: 3,000");
  GameEventTestAccess::Raise(StartDedect::_OnStartLine);
  mode_->ClickPause();  // holds the clock while the cases set the count
  // Both sides of each limit: 60 s still pays 1500 and 61 s drops to 1000. Past the last limit,
  // 121 s pays a flat 500, which is more than the third band's 250.
  struct Case {
    int seconds, bonus;
  } cases[] = {{0, 1500}, {60, 1500}, {61, 1000}, {90, 1000}, {91, 250}, {120, 250}, {121, 500}};
  for (const Case& c : cases) {
    mode_->bonusCount = c.seconds;
    EXPECT_EQ(mode_->getBonus(), c.bonus) << c.seconds << " s";
  }
}

TEST_F(RacecourseTest, TheClockCountsGameSecondsFromTheStartLineAndPausesDropThePartSecond) {
  Run(3);
  EXPECT_EQ(mode_->bonusCount, 0);  // waiting at the start
  mode_->ClickPause();
  Run(2);
  mode_->ClickContunie();
  Run(2);
  EXPECT_EQ(mode_->bonusCount, 0) << "a continue before the start line starts no clock";
  GameEventTestAccess::Raise(StartDedect::_OnStartLine);
  // Ten whole ticks, with half a second left over for the pause below to drop.
  Run(10.5f);
  EXPECT_EQ(mode_->bonusCount, 10);
  EXPECT_EQ(Text(mode_->timeLB), "10");
  EXPECT_TRUE(mode_->controlPanel->activeSelf());
  mode_->ClickPause();
  EXPECT_FALSE(mode_->controlPanel->activeSelf());
  EXPECT_TRUE(mode_->pausePanel->activeSelf());
  EXPECT_FALSE(mode_->buttonsPanel->activeSelf());
  Run(30);
  EXPECT_EQ(mode_->bonusCount, 10) << "pausing adds no seconds";
  mode_->ClickContunie();
  EXPECT_TRUE(mode_->buttonsPanel->activeSelf());
  // Had the half second been kept, 0.5 + 0.9 would pass a full second and the count would already
  // be 11. The next 0.2 s makes 1.1 s since the continue, enough for one tick.
  Run(0.9f);
  EXPECT_EQ(mode_->bonusCount, 10) << "the half second before the pause is dropped";
  Run(0.2f);
  EXPECT_EQ(mode_->bonusCount, 11);
  // The event's argument is the penalty in seconds, added at once without a frame: 11 + 10 = 21.
  GameEventTestAccess::Raise(VehicleRecovery::_OnRecover, 10);
  EXPECT_EQ(mode_->bonusCount, 21) << "a recovery costs its seconds";
}

TEST_F(RacecourseTest, TheFinishShowsTheTimeAndPaysTheBandLessTheDamage) {
  ScopedLogCapture log;
  GameEventTestAccess::Raise(StartDedect::_OnStartLine);
  Run(100.5f);
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 12.4f);
  // Damage adds up over the events: 12.4 + 17.6 = 30, charged at ten coins a point, so 300.
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 17.6f);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  // Five more seconds would bring the count to 105 if the clock were still running.
  Run(5);
  EXPECT_TRUE(mode_->finish);
  EXPECT_EQ(mode_->bonusCount, 100) << "the clock stops at the finish";
  EXPECT_EQ(Text(mode_->successTimeLB), "100 s");
  EXPECT_FALSE(mode_->timeLB->gameObject()->activeSelf());
  EXPECT_TRUE(mode_->successPanel->activeSelf());
  EXPECT_FALSE(mode_->controlPanel->activeSelf());
  EXPECT_EQ(Text(mode_->damageLB), "-300");
  EXPECT_EQ(Text(mode_->bonusLB), "+250");
  // 100 s falls in the third band, so 250 - 300 = -50; the total may go below zero.
  EXPECT_EQ(Text(mode_->totalLB), "-50");
  // No database object in this scene: said once, nothing booked.
  int lines = 0;
  for (const std::string& line : log.sink().Lines())
    lines += line.find("coins are not booked") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(RacecourseTest, AfterTheFinishPausingDoesNothingSoTheControlsStayHidden) {
  GameEventTestAccess::Raise(StartDedect::_OnStartLine);
  Run(3);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  mode_->ClickPause();  // the pause key and the phone's back land here
  EXPECT_FALSE(mode_->pausePanel->activeSelf());
  EXPECT_FALSE(mode_->controlPanel->activeSelf());
  EXPECT_FALSE(mode_->buttonsPanel->activeSelf());
  EXPECT_TRUE(mode_->successPanel->activeSelf());
}

TEST_F(RacecourseTest, AFinishWithoutTheStartLineIsNotTimedAndSendsNoScore) {
  // Signed in beforehand, so a missing sign-in cannot be the reason that no score arrives.
  kit_->SignIn();
  Run(1);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  // The count is still 0, which would earn the first band's 1500 in a timed run; without the start
  // line the flat 500 is paid instead.
  EXPECT_EQ(Text(mode_->bonusLB), "+500");
  EXPECT_EQ(Text(mode_->successTimeLB), "--");
  mode_->SendScore();
  Run(1);
  EXPECT_FALSE(
      kit_->BestScore(LeaderboardManager::LD_Forest_Map_01, LeaderboardTimeScope::kAllTime));
}

TEST_F(RacecourseTest, SendingSignsInFirstThenTheBoardGetsTenTimesTheSeconds) {
  // The score type picks the board, so the first map's board must stay empty below.
  mode_->scoreType = ScoreType::Forest_Map_03;
  GameEventTestAccess::Raise(StartDedect::_OnStartLine);
  Run(75.5f);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  ASSERT_FALSE(kit_->IsSignedIn());
  mode_->SendScore();
  EXPECT_EQ(Text(mode_->sendScoreLB), "WAIT");
  Run(0.1f);  // the kit answers the sign-in; the mode sends
  Run(0.1f);
  EXPECT_EQ(Text(mode_->sendScoreLB), "OK");
  EXPECT_FLOAT_EQ(mode_->sendScoreButton->color.r, 0.5f);
  // 75.5 s counts as 75 whole seconds, sent as 75 * 10 = 750; the best-run view further down turns
  // that back into 75 s.
  EXPECT_EQ(kit_->BestScore(LeaderboardManager::LD_Forest_Map_03, LeaderboardTimeScope::kToday),
            750);
  EXPECT_FALSE(
      kit_->BestScore(LeaderboardManager::LD_Forest_Map_01, LeaderboardTimeScope::kAllTime));

  // The finish panel's best runs read the board.
  GameObject* best = engine_->CreateGameObject("Best");
  auto* view = best->AddComponent<LeaderboardBestView>();
  view->board = LeaderboardManager::LD_Forest_Map_03;
  view->todayLB = engine_->CreateGameObject("today")->AddComponent<UILabel>();
  view->allTimeLB = engine_->CreateGameObject("all")->AddComponent<UILabel>();
  Run(0.1f);
  EXPECT_EQ(view->todayLB->text, "Best today 75 s");
  EXPECT_EQ(view->allTimeLB->text, "Best ever 75 s");
}

TEST_F(RacecourseTest, SignInStatusBeforeTheFinishOrAFailureSendsNothing) {
  kit_->SignIn();
  Run(0.1f);
  // A sign-in that succeeds before any finish must not set off a send, so the label keeps its
  // first text.
  EXPECT_EQ(Text(mode_->sendScoreLB), "SEND SCORE");
  GameEventTestAccess::Raise(GameServices::_OnSignInStatus, SignInStatus::kFailed,
                             std::string("no service"));
  EXPECT_EQ(Text(mode_->sendScoreLB), "ERROR");
  EXPECT_FALSE(
      kit_->BestScore(LeaderboardManager::LD_Forest_Map_01, LeaderboardTimeScope::kAllTime));
}

TEST_F(RacecourseTest, OffAPhoneTheLabelSaysTheScoreStaysHereRatherThanOk) {
  // Replaces the Android engine from SetUp, so kit_ and mode_ below belong to the desktop one.
  Begin(RuntimePlatform::kDesktop);
  kit_->SignIn();
  Run(0.1f);
  GameEventTestAccess::Raise(StartDedect::_OnStartLine);
  Run(5.5f);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  mode_->SendScore();
  // Checked apart from the next line, which would still pass if the localized text itself read OK.
  EXPECT_NE(Text(mode_->sendScoreLB), "OK");
  EXPECT_EQ(Text(mode_->sendScoreLB), Localization::Get("SCORE_PHONE_ONLY"));
}

}  // namespace
}  // namespace rl
