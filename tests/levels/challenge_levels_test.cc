// The challenge mode: the menu page's level buttons and progress text, and a level scene's flow
// from the first knock to the end-of-level buttons, on a real GAME.db and an Android kit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/log.h"
#include "garage/game_db_fixture.h"
#include "garage/gui_button.h"
#include "levels/finish_dedect.h"
#include "levels/gui_challenge_view.h"
#include "levels/gui_level_button.h"
#include "levels/gui_level_manager.h"
#include "levels/gui_level_no_view.h"
#include "levels/scene_loader.h"
#include "levels/start_dedect.h"
#include "platform/engine/input.h"
#include "platform/services/game_services.h"
#include "platform/ui/ui_label.h"
#include "support/game_event_test_access.h"
#include "vehicle/car_damage.h"
#include "vehicle/vehicle_recovery.h"

namespace rl::testing {
namespace {

// A 60 Hz frame. Tap runs 20 of them, about 0.33 s, which is longer than the quarter second a
// button waits before its callbacks.
constexpr float kFrame = 1.0f / 60;

// The components entry is a list, so a single component is still wrapped as a list of one object.
Json Label(const std::string& name) {
  return {{"name", name}, {"components", {{{"type", "UILabel"}}}}};
}

// The binding names its target as text: the object, then the component type after the '#', then
// the method. The compiler cannot check these names, so renaming a method of GUILevelManager shows
// up only when a test taps the button.
Json Button(const std::string& name, const std::string& method) {
  return {{"name", name},
          {"components",
           {{{"type", "GUIButton"},
             {"onClick", {{{"target", "Flow#GUILevelManager"}, {"method", method}}}}}}}};
}

// A level scene as the generator lays one out: the flow object with a spawner that never runs
// (its bonus is preset), the in-level panels and the level number label.
Json LevelDoc(int bonus) {
  // The panel fields are paths into the UI tree built below, so both places have to change
  // together.
  Json flow = {{"name", "Flow"},
               {"components",
                {{{"type", "LevelCarLoader"}, {"enabled", false}, {"currentCarLevelBonus", bonus}},
                 {{"type", "GUILevelManager"},
                  {"panelSuccess", "UI/Success"},
                  {"panelPause", "UI/Pause"},
                  {"panelControls", "UI/Controls"},
                  {"panelButtons", "UI/Buttons"},
                  {"FullyCompleted", "UI/Fully"},
                  {"damageLB", "UI/Success/Damage"},
                  {"totalPoint", "UI/Success/Total"}}}}};
  // Controls and Buttons start shown, the other panels hidden, so each change the flow makes can
  // be seen. No field of the flow object above points to succesPoint, yet the finish is expected
  // to write its text there, so keep its name and its place under Success.
  Json ui = {{"name", "UI"},
             {"children",
              {{{"name", "Controls"}},
               {{"name", "Buttons"}, {"children", {Button("PauseButton", "Click_Pause")}}},
               {{"name", "Pause"},
                {"active", false},
                {"children", {Button("ContinueButton", "Click_Contunie")}}},
               {{"name", "Success"},
                {"active", false},
                {"children",
                 {Label("Damage"), Label("Total"), Label("succesPoint"),
                  Button("NextButton", "Click_Next"), Button("RestartButton", "Click_Restart"),
                  Button("MainButton", "Click_Main")}}},
               {{"name", "Fully"}, {"active", false}}}}};
  // The label shows the scene name without this filter: scene T1_07 becomes "LEVEL 07".
  Json number = {
      {"name", "LevelNo"},
      {"components", {{{"type", "UILabel"}}, {{"type", "GUILevelNoView"}, {"filter", "T1_"}}}}};
  return {{"objects", {flow, ui, number}}};
}

// The challenge page: one button per level number, and the progress label.
Json MenuDoc(const std::vector<int>& levels) {
  Json objects = Json::array();
  for (int n : levels) {
    const std::string name = "Level" + std::to_string(n);
    // The object name has no leading zero ("Level7") while the number on the button does ("07").
    // The tests find objects by the first form and check the text against the second.
    objects.push_back({{"name", name},
                       {"components",
                        {{{"type", "GUILevelButton"},
                          {"levelNo", n},
                          {"lvNumber", name + "/Number"},
                          {"lockObj", name + "/Lock"},
                          {"playObj", name + "/Play"}}}},
                       {"children", {Label("Number"), {{"name", "Lock"}}, {{"name", "Play"}}}}});
  }
  objects.push_back({{"name", "Progress"},
                     {"components", {{{"type", "UILabel"}}, {{"type", "GUIChallengeView"}}}}});
  return {{"objects", objects}};
}

// Counts announcements of pause and continue. The events are static, so the destructor has to take
// off both handlers that the constructor added, or an event in a later test would call into a dead
// object.
struct PauseListener : Tracked {
  int pauses = 0;
  int continues = 0;
  PauseListener() {
    GUILevelManager::_OnPause.Add(this, &PauseListener::GUILevelManager__OnPause);
    GUILevelManager::_OnContunie.Add(this, &PauseListener::GUILevelManager__OnContunie);
  }
  ~PauseListener() override {
    GUILevelManager::_OnPause.Remove(this, &PauseListener::GUILevelManager__OnPause);
    GUILevelManager::_OnContunie.Remove(this, &PauseListener::GUILevelManager__OnContunie);
  }
  void GUILevelManager__OnPause() { ++pauses; }
  void GUILevelManager__OnContunie() { ++continues; }
};

class ChallengeTest : public GameDBFixture {
 protected:
  // The base fixture comes first because the rest builds on it. Component types are registered
  // before a scene loads, since the scene documents name them as text, and the platform is chosen
  // before NewRun starts the game again.
  void SetUp() override {
    GameDBFixture::SetUp();
    RegisterComponents();
    settings_.platform = RuntimePlatform::kAndroid;
    NewRun();
  }
  // A new run of the game on the same data folder, signed in.
  void NewRun() {
    // The kit and the input source belong to one engine, so both are set up again after each
    // restart. A pointer into the engine that was taken before this call must not be used after
    // it.
    Restart();
    GameServicesSettings services;
    services.data_dir = dir_;
    services.player_name = "Tester";
    kit_ = &GameServices::Install(*engine_, services);
    kit_->SignIn();
    // Sign-in is given a frame to complete before it is checked. The achievement checks depend on
    // it.
    engine_->Frame(kFrame);
    ASSERT_TRUE(kit_->IsSignedIn());
    engine_->input().set_source(&input_);
  }

  // Opens level n as the loader would (a fresh scene, _levelNo = n) and lets it start.
  GUILevelManager* OpenLevel(int n, int bonus) {
    const std::string scene = SceneLoader::LevelSceneName(n);
    // Registered on each call, so one level can be opened again with another bonus, as the first
    // test does four times with level 7.
    engine_->scenes().Register(scene, LevelDoc(bonus));
    SceneLoader::_levelNo = n;
    EXPECT_TRUE(engine_->scenes().LoadNow(scene));
    engine_->Frame(kFrame);
    // Null if the scene came up without a manager, so callers check the result before they go on.
    return engine_->FindObjectOfType<GUILevelManager>();
  }
  void OpenMenu(const std::vector<int>& levels) {
    engine_->scenes().Register("Menu", MenuDoc(levels));
    ASSERT_TRUE(engine_->scenes().LoadNow("Menu"));
    engine_->Frame(kFrame);
  }
  // Splits at the first slash: "UI/Success/Damage" looks up the object "UI" and then
  // "Success/Damage" below it. A path without a slash is the root itself. The result is null when
  // either part is missing.
  GameObject* Object(const std::string& path) {
    const size_t slash = path.find('/');
    GameObject* root = engine_->Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    const Transform* t = root->transform().Find(path.substr(slash + 1));
    return t ? t->gameObject() : nullptr;
  }
  // Reads the object's own flag, not whether its parents are shown. A missing object is a failure
  // of its own, so EXPECT_FALSE(Shown(...)) cannot pass quietly on a mistyped path.
  bool Shown(const std::string& path) {
    GameObject* o = Object(path);
    EXPECT_NE(o, nullptr) << path;
    return o && o->activeSelf();
  }
  // Reads labels in hidden panels too. The odd fallback text keeps a missing label from passing
  // for an empty one.
  std::string Text(const std::string& path) {
    GameObject* o = Object(path);
    UILabel* label = o ? o->GetComponent<UILabel>() : nullptr;
    EXPECT_NE(label, nullptr) << path;
    return label ? label->text : "<no label>";
  }
  // A tap on a GUIButton of the scene, and the quarter second until its callbacks run.
  void Tap(const std::string& path) {
    GameObject* o = Object(path);
    ASSERT_NE(o, nullptr) << path;
    // Calls the button itself rather than touching the screen, so buttons in hidden panels can be
    // tapped as well. Two tests need that after the finish has hidden or never opened a panel.
    o->GetComponent<GUIButton>()->OnClick();
    engine_->RunFrames(20, kFrame);
  }
  // One frame with the key down and one with it up, so each call is a separate press.
  void PressEscape() {
    input_.KeyDown(KeyCode::kEscape);
    engine_->Frame(kFrame);
    input_.KeyUp(KeyCode::kEscape);
    engine_->Frame(kFrame);
  }
  // Counts over the whole life of the fixture. A test that finishes several levels has to compare
  // the count before and after each one.
  int ChallengeReports() { return log_.sink().Count("ArchievementManager CHALLENGE"); }

  GameServices* kit_ = nullptr;
  ScriptedInput input_;
  ScopedLogCapture log_;
};

TEST_F(ChallengeTest, FinishPaysTheBonusLessTenCoinsPerRoundedDamagePointAndTheRecoveries) {
  GameDB* db = StartDB();
  struct Case {
    std::vector<float> hits;
    std::vector<int> recoveries;  // coins each vehicle recovery cost
    int bonus;
    const char* damage_text;
    int total;
  };
  // 7.5 -> 8 and 8.5 -> 8 (halves to even), 10.4 -> 10: 26 points. The third run is so battered
  // that it costs coins; recoveries come off the total, not the damage line.
  for (const Case& c :
       {Case{{}, {}, 400, "0", 400}, Case{{7.5f, 8.5f, 10.4f}, {}, 400, "260", 140},
        Case{{40, 45, 50}, {}, 500, "1350", -850}, Case{{8}, {50, 50}, 300, "80", 120}}) {
    SCOPED_TRACE(c.damage_text);
    GUILevelManager* flow = OpenLevel(7, c.bonus);
    ASSERT_NE(flow, nullptr);
    // Taken anew for each case, because the balance carries over from one to the next.
    const int before = db->_GetCoin();
    GameEventTestAccess::Raise(StartDedect::_OnStartLine);
    for (float hit : c.hits) GameEventTestAccess::Raise(CarDamage::_OnDamage, hit);
    for (int cost : c.recoveries) GameEventTestAccess::Raise(VehicleRecovery::_OnRecover, cost);
    GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);

    // The total is the bonus less damage less recoveries. In the third case 40 + 45 + 50 = 135
    // points cost 1350, and 500 - 1350 = -850 is taken from the balance. In the fourth, 300 - 80 -
    // 2 * 50 = 120, while the damage line still shows 80.
    EXPECT_EQ(db->_GetCoin(), before + c.total);
    EXPECT_EQ(Text("UI/Success/Damage"), c.damage_text);
    EXPECT_EQ(Text("UI/Success/Total"), std::to_string(c.total));
    EXPECT_EQ(Text("UI/Success/succesPoint"), "+" + std::to_string(c.bonus));
    EXPECT_TRUE(Shown("UI/Success"));
    EXPECT_FALSE(Shown("UI/Controls"));
    EXPECT_FALSE(Shown("UI/Fully"));
    // Finishing level 7 opens level 8, and finishing it again leaves that as it is.
    EXPECT_EQ(db->_GetMaxLevel_V2(), 8);
  }
  // The balance went to the file, not only to the snapshot.
  RawDb raw(File());
  // The four totals on top of the 65000 coins at the start: 64810.
  EXPECT_EQ(raw.One("SELECT coin FROM system_coin"), std::to_string(65000 + 400 + 140 - 850 + 120));
}

TEST_F(ChallengeTest, FinishingRaisesTheHighestLevelToTheNextButNeverLowersIt) {
  GameDB* db = StartDB();
  struct Case {
    int highest, level, after;
  };
  // The result is the larger of the old highest level and the finished level plus one: 30 and 7
  // give 30, 30 and 29 also give 30, and 30 and 30 give 31. The last case goes as far as 250, the
  // last level.
  for (const Case& c :
       {Case{1, 1, 2}, Case{30, 7, 30}, Case{30, 29, 30}, Case{30, 30, 31}, Case{40, 249, 250}}) {
    SCOPED_TRACE(std::to_string(c.highest) + " " + std::to_string(c.level));
    db->_OpenLevelCount_V2(c.highest);
    ASSERT_NE(OpenLevel(c.level, 100), nullptr);
    GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
    EXPECT_EQ(db->_GetMaxLevel_V2(), c.after);
    // The value in memory has to agree with the one the database returns.
    EXPECT_EQ(db->CurrentMaxLevel, c.after);
  }
}

TEST_F(ChallengeTest, LevelsUpToAHundredReportTheirNumberAndLaterOnesNothingButStillPay) {
  GameDB* db = StartDB();
  struct Case {
    int level;
    bool reports;
    double progress;  // the kit keeps the highest report
  };
  // The order matters, because all cases share one kit and it keeps the highest report. Levels 101
  // and 249 expect 100 only because level 100 was finished before them.
  for (const Case& c :
       {Case{7, true, 7}, Case{100, true, 100}, Case{101, false, 100}, Case{249, false, 100}}) {
    SCOPED_TRACE(c.level);
    const int coins = db->_GetCoin();
    // The log still holds the reports of earlier cases, so the check below is on the difference.
    const int reports = ChallengeReports();
    ASSERT_NE(OpenLevel(c.level, 300), nullptr);
    GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
    EXPECT_EQ(ChallengeReports() - reports, c.reports ? 1 : 0);
    EXPECT_EQ(kit_->AchievementProgress("CHALLENGE"), c.progress);
    EXPECT_EQ(db->_GetCoin(), coins + 300);
    EXPECT_EQ(db->_GetMaxLevel_V2(), c.level + 1);
    EXPECT_TRUE(Shown("UI/Success"));
  }
}

TEST_F(ChallengeTest, TheLastLevelCompletesTheChallengeAndPaysNothing) {
  GameDB* db = StartDB();
  db->_OpenLevelCount_V2(250);
  ASSERT_NE(OpenLevel(250, 900), nullptr);
  // Were this finish paid like the others, it would bring 900 - 200 = 700 coins; the balance below
  // must stay at the starting amount.
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 20);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  // Unlike levels 101 to 249, the last one does report, and it reports 100.
  EXPECT_EQ(kit_->AchievementProgress("CHALLENGE"), 100);
  EXPECT_EQ(ChallengeReports(), 1);
  EXPECT_EQ(db->_GetCoin(), GameDB::kStartCoins);
  // There is no level 251 to open, so the highest level stays where it was.
  EXPECT_EQ(db->_GetMaxLevel_V2(), 250);
  EXPECT_TRUE(Shown("UI/Fully"));
  EXPECT_FALSE(Shown("UI/Success"));
  EXPECT_FALSE(Shown("UI/Controls"));
  // The success panel was passed over entirely, so its total was never written.
  EXPECT_EQ(Text("UI/Success/Total"), "");

  // "Next" after the last level leads to the menu.
  Tap("UI/Success/NextButton");
  EXPECT_TRUE(SceneLoader::gomain);
  EXPECT_FALSE(SceneLoader::openlevel);
}

TEST_F(ChallengeTest, EscapePausesAtAnyMomentAndEveryPauseIsAnnounced) {
  StartDB();
  PauseListener listener;
  ASSERT_NE(OpenLevel(12, 100), nullptr);

  PressEscape();
  EXPECT_EQ(listener.pauses, 1);
  EXPECT_TRUE(Shown("UI/Pause"));
  EXPECT_FALSE(Shown("UI/Controls"));
  EXPECT_FALSE(Shown("UI/Buttons"));
  // A held key pauses once, not every frame.
  input_.KeyDown(KeyCode::kEscape);
  engine_->RunFrames(5, kFrame);
  input_.KeyUp(KeyCode::kEscape);
  engine_->Frame(kFrame);
  // The second press came while the pause panel was already open, and it is announced all the
  // same.
  EXPECT_EQ(listener.pauses, 2);

  Tap("UI/Pause/ContinueButton");
  EXPECT_EQ(listener.continues, 1);
  EXPECT_FALSE(Shown("UI/Pause"));
  EXPECT_TRUE(Shown("UI/Controls"));
  EXPECT_TRUE(Shown("UI/Buttons"));

  Tap("UI/Buttons/PauseButton");
  EXPECT_EQ(listener.pauses, 3);
  EXPECT_TRUE(Shown("UI/Pause"));

  // Once the success panel is up the pause key and the pause button do nothing: a continue
  // from there would bring the driving controls back over the finish.
  Tap("UI/Pause/ContinueButton");
  // The level is running again when the finish comes, so it is the finish and not an open pause
  // panel that stops the two attempts below.
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  PressEscape();
  Tap("UI/Buttons/PauseButton");
  EXPECT_EQ(listener.pauses, 3);
  EXPECT_FALSE(Shown("UI/Pause"));
  EXPECT_FALSE(Shown("UI/Controls"));
  EXPECT_TRUE(Shown("UI/Success"));
}

TEST_F(ChallengeTest, EndOfLevelButtonsCloseTheSuccessPanelAndAskTheLoader) {
  struct Case {
    const char* button;
    bool openlevel, openlevelname, gomain;
    int levelNo;
  };
  // Next asks for a level by number, 12 + 1 = 13. Restart asks by scene name and Main asks for the
  // menu, and both leave the number at 12.
  for (const Case& c :
       {Case{"NextButton", true, false, false, 13}, Case{"RestartButton", false, true, false, 12},
        Case{"MainButton", false, false, true, 12}}) {
    SCOPED_TRACE(c.button);
    // Each button gets a run of its own, so a request left by the one before cannot satisfy these
    // checks. The database starts after the restart because it belongs to the new engine.
    NewRun();
    StartDB();
    ASSERT_NE(OpenLevel(12, 100), nullptr);
    GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
    ASSERT_TRUE(Shown("UI/Success"));
    Tap(std::string("UI/Success/") + c.button);
    EXPECT_FALSE(Shown("UI/Success"));
    EXPECT_EQ(SceneLoader::openlevel, c.openlevel);
    EXPECT_EQ(SceneLoader::openlevelname, c.openlevelname);
    EXPECT_EQ(SceneLoader::gomain, c.gomain);
    EXPECT_EQ(SceneLoader::_levelNo, c.levelNo);
    if (c.openlevelname) {
      EXPECT_EQ(SceneLoader::scenename, "T1_12");
    }
  }
}

TEST_F(ChallengeTest, AManagerSwitchedOffOnceStaysDeafToTheRun) {
  GameDB* db = StartDB();
  GUILevelManager* flow = OpenLevel(5, 200);
  ASSERT_NE(flow, nullptr);
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 9);
  EXPECT_EQ(flow->level_damage, 9);

  // Switching off removes the manager's handlers, and switching on again does not put them back.
  // The checks below therefore expect no subscriber at all, and damage stuck at 9.
  flow->set_enabled(false);
  flow->set_enabled(true);
  engine_->Frame(kFrame);
  EXPECT_FALSE(CarDamage::_OnDamage.HasSubscribers());
  EXPECT_FALSE(FinishDedect::_OnFinishLine.HasSubscribers());
  EXPECT_FALSE(StartDedect::_OnStartLine.HasSubscribers());
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 9);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  EXPECT_EQ(flow->level_damage, 9);
  EXPECT_FALSE(Shown("UI/Success"));
  EXPECT_EQ(db->_GetCoin(), GameDB::kStartCoins);
  EXPECT_FALSE(log_.sink().Contains("subscribed twice"));
}

TEST_F(ChallengeTest, WithoutADatabaseTheLevelStillFinishesButBooksNothing) {
  // StartDB is left out on purpose. The panel still gets its figures, 10 points for 100 coins and
  // 250 - 100 = 150, but there is no balance to add them to.
  ASSERT_NE(OpenLevel(9, 250), nullptr);
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 10);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  EXPECT_TRUE(Shown("UI/Success"));
  EXPECT_EQ(Text("UI/Success/Damage"), "100");
  EXPECT_EQ(Text("UI/Success/Total"), "150");
  EXPECT_EQ(Text("UI/Success/succesPoint"), "+250");
  EXPECT_EQ(log_.sink().Count(
                "GUILevelManager: no GameDB on \"DATABASE\", level 9 finished without unlocking "
                "or paying"),
            1);
  // The achievement goes through the kit and not the database, so level 9 is still reported.
  EXPECT_EQ(kit_->AchievementProgress("CHALLENGE"), 9);
}

TEST_F(ChallengeTest, ACourseOutsideTheSeriesShowsItsDamageAndSaysItBooksNothing) {
  GameDB* db = StartDB();
  // A short name and one longer than the line kept on the stack.
  for (const std::string& scene : {std::string("DriveTest"), "Course_" + std::string(300, 'x')}) {
    SCOPED_TRACE(scene.size());
    engine_->scenes().Register(scene, LevelDoc(400));
    // A valid level number, set on purpose: the flow must tell from the scene name that this is no
    // challenge level, or it would pay and open level 8.
    SceneLoader::_levelNo = 7;
    ASSERT_TRUE(engine_->scenes().LoadNow(scene));
    engine_->Frame(kFrame);
    // Read after the scene has loaded and before the finish, so any change comes from the finish.
    const int coins = db->_GetCoin(), highest = db->_GetMaxLevel_V2();
    GameEventTestAccess::Raise(CarDamage::_OnDamage, 3);
    GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
    EXPECT_TRUE(Shown("UI/Success"));
    EXPECT_EQ(Text("UI/Success/Damage"), "30");
    EXPECT_EQ(
        log_.sink().Count("GUILevelManager: " + scene +
                          " is not a challenge level; the finish books no level and no coins"),
        1);
    EXPECT_EQ(db->_GetCoin(), coins);
    EXPECT_EQ(db->_GetMaxLevel_V2(), highest);
  }
}

TEST_F(ChallengeTest, TheLevelLabelShowsTheSceneNameWithoutTheFilter) {
  StartDB();
  ASSERT_NE(OpenLevel(7, 100), nullptr);
  EXPECT_EQ(Text("LevelNo"), "LEVEL 07");
  ASSERT_NE(OpenLevel(123, 100), nullptr);
  EXPECT_EQ(Text("LevelNo"), "LEVEL 123");

  struct Case {
    const char* name;
    const char* filter;
    const char* shown;
  };
  // Every occurrence goes, so "T1_T1_5" leaves "5". The text is not searched again after a
  // removal: taking "T1_" out of the middle of "TT1_1_" joins the rest into a new "T1_", which
  // stays. An empty filter changes nothing, and a name equal to the filter leaves an empty text.
  for (const Case& c : {Case{"T1_T1_5", "T1_", "5"}, Case{"TT1_1_", "T1_", "T1_"},
                        Case{"FreeDrive_1", "", "FreeDrive_1"}, Case{"T1_", "T1_", ""}})
    EXPECT_EQ(GUILevelNoView::StripAll(c.name, c.filter), c.shown) << c.name;
}

TEST_F(ChallengeTest, LevelOneIsAlwaysOpenAndLaterOnesOpenUpToTheHighest) {
  struct Case {
    int highest;
    std::vector<int> open, closed;
    const char* progress;
  };
  // With a stored highest level of 0 the progress shows that 0 as it is, yet level 1 is open.
  for (const Case& c : {Case{1, {1}, {2, 12}, "250/1"}, Case{12, {1, 7, 12}, {13, 123}, "250/12"},
                        Case{0, {1}, {2}, "250/0"}}) {
    SCOPED_TRACE(c.highest);
    std::vector<int> all = c.open;
    all.insert(all.end(), c.closed.begin(), c.closed.end());
    // The highest level is stored before the menu loads, so the buttons and the progress text
    // start with it. Each call replaces the engine, so objects have to be looked up again
    // afterwards.
    const auto open_menu = [&] {
      NewRun();
      StartDB()->_OpenLevelCount_V2(c.highest);
      OpenMenu(all);
    };
    open_menu();
    EXPECT_EQ(Text("Progress"), c.progress);
    for (int n : all) {
      const std::string name = "Level" + std::to_string(n);
      const bool open = std::find(c.open.begin(), c.open.end(), n) != c.open.end();
      EXPECT_EQ(Shown(name + "/Play"), open) << n;
      EXPECT_EQ(Shown(name + "/Lock"), !open) << n;
      EXPECT_EQ(Text(name + "/Number"), n < 10 ? "0" + std::to_string(n) : std::to_string(n));
    }
    // A tap reaches the button through the touch interface; a bound call by name does too. Each
    // in a run of its own, so what one asked for cannot stand in for another.
    for (int n : all) {
      const bool open = std::find(c.open.begin(), c.open.end(), n) != c.open.end();
      for (const bool by_name : {false, true}) {
        open_menu();
        auto* button = Object("Level" + std::to_string(n))->GetComponent<GUILevelButton>();
        if (by_name) {
          MethodBinding{button, "OnClick"}.Invoke();
        } else {
          // Calls through the interface the touch system uses, so this covers a different way in
          // than the lookup by name above.
          static_cast<UITouchHandler*>(button)->OnClick();
        }
        EXPECT_EQ(SceneLoader::openlevel, open) << n << (by_name ? " by name" : " tapped");
        // A closed level must leave no trace: the number stays at the 0 a new run starts with.
        EXPECT_EQ(SceneLoader::_levelNo, open ? n : 0) << n << (by_name ? " by name" : " tapped");
      }
    }
  }
}

TEST_F(ChallengeTest, WithoutADatabaseTheMenuOpensOnlyLevelOne) {
  OpenMenu({1, 2});
  // With no database the highest level counts as 1, unlike a stored 0, which shows as "250/0".
  EXPECT_EQ(Text("Progress"), "250/1");
  EXPECT_TRUE(Shown("Level1/Play"));
  EXPECT_TRUE(Shown("Level2/Lock"));
  EXPECT_FALSE(Shown("Level2/Play"));
}

}  // namespace
}  // namespace rl::testing
