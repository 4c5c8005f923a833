// Signing in from the real garage: the cloud button, auto sign-in on later starts, the first-use
// hint, signing out, a failed sign-in, the buttons that sign in first, and the cloud panel's
// merge refreshing the garage.

#include "online/cloud_gui.h"

#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "garage/garage.h"
#include "garage/native_message.h"
#include "garage/preference_keys.h"
#include "levels/scene_loader.h"
#include "online/archievement_manager.h"
#include "online/cloud_api.h"
#include "online/cloud_popup.h"
#include "online/leaderboard_gui.h"
#include "platform/engine/input.h"
#include "platform/services/game_services.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"

namespace rl::testing {
namespace {

// Waits are counted in frames of this length: 13 frames are 0.26 s and 45 are 0.9 s. Changing it
// shifts every wait against the delays in the game.
constexpr float kFrame = 0.02f;

// Runs the game's Main scene with a services kit and finds the garage's widgets by path. StartGame
// may be called repeatedly in one test: preferences and the kit's saved session stay in the data
// folder, so a later start sees what an earlier one left. Anything in settings_ has to be set
// before StartGame to count for that start.
class CloudGuiTest : public GameDBFixture {
 protected:
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    settings_.content_dir = RL_BUILD_CONTENT_DIR;
  }
  // A new start of the game on the same data folder, up to the garage's first display.
  void StartGame(bool service = true) {
    Restart();
    GameServicesSettings s;
    // The same folder at every start, which lets a session of the kit outlive a restart.
    s.data_dir = dir_;
    s.player_name = "Deniz";
    // With the service disabled every sign-in attempt fails, which the error test relies on.
    s.enabled = service;
    // The kit belongs to the new engine, so it follows Restart, and it has to be in place before
    // the scene loads and its objects start using it.
    kit_ = &GameServices::Install(*engine_, s);
    ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
    // 0.9 s, enough for the garage to appear and for an automatic sign-in to finish.
    engine_->RunFrames(45, kFrame);
    // Fetched again at each start, because the objects of the previous engine are gone. Tests must
    // not carry other component pointers across StartGame either.
    cloud_ = CloudGUI::instance.get();
    ASSERT_NE(cloud_, nullptr);
  }
  // Looks below the garage page and also reaches inactive objects; null means that the path does
  // not exist.
  GameObject* Ui(const std::string& path) const {
    Transform* t = engine_->Find("UI Root")->transform().Find("GameGui/Page_01/" + path);
    return t ? t->gameObject() : nullptr;
  }
  // True only if the object and all its parents are active. A missing object counts as not shown.
  bool Shown(const std::string& path) const {
    const GameObject* o = Ui(path);
    return o && o->activeInHierarchy();
  }
  std::string Alias() const { return cloud_->userAlias->text; }
  // Waits 0.4 s, which outlasts both the click delay and a sign-in: the attempt is still running
  // after 13 frames and done after 18. Signed out, a tap signs in; signed in, it opens the cloud
  // panel.
  void Tap() {
    cloud_->OnClick();
    engine_->RunFrames(20, kFrame);
  }
  // The text of the message on screen, or an empty string when none is showing.
  std::string Notice() const {
    const NativeMessage* m = NativeMessage::instance.get();
    return m && m->messagePanel->activeInHierarchy() ? m->msgLB->text : std::string();
  }

  GameServices* kit_ = nullptr;
  CloudGUI* cloud_ = nullptr;
};

TEST_F(CloudGuiTest, SignInOnceThenTheGameSignsInByItselfUntilSignedOut) {
  StartGame();
  // A first start: the button offers the sign-in and nothing else happens.
  EXPECT_FALSE(kit_->IsSignedIn());
  EXPECT_FALSE(cloud_->loginStatus);
  EXPECT_EQ(Alias(), Localization::Get("LOGIN"));
  EXPECT_TRUE(Shown("Cloud/Button/Off"));
  EXPECT_FALSE(Shown("Cloud/LogOutSlot/LogOut"));

  cloud_->OnClick();
  engine_->RunFrames(13, kFrame);  // past the click delay: the attempt is under way
  EXPECT_TRUE(Shown("Cloud/Button/Wait"));
  EXPECT_EQ(cloud_->loginLabel->color, cloud_->loadingColor);
  engine_->RunFrames(5, kFrame);
  ASSERT_TRUE(cloud_->loginStatus);
  EXPECT_EQ(Alias(), "Deniz");
  EXPECT_FALSE(Shown("Cloud/Button/Wait"));
  EXPECT_TRUE(Shown("Cloud/Button/On"));
  EXPECT_TRUE(Shown("Cloud/LogOutSlot/LogOut"));
  // This stored 1 is what makes a later start sign in without a tap.
  EXPECT_EQ(PreferenceKeys::AUTO_LOGIN.Get(), 1);
  EXPECT_TRUE(CloudAPI::CloudValid()) << "the sign-in's synchronise succeeded";

  // The kit forgets the session (a new device profile, say): the game signs in by itself.
  kit_->SignOut();
  engine_->RunFrames(2, kFrame);
  // The kit has no session now, but AUTO_LOGIN is still 1, since signing out of the kit directly
  // does not touch it.
  StartGame();
  EXPECT_TRUE(kit_->IsSignedIn());
  EXPECT_TRUE(cloud_->loginStatus);
  // Still signed in at the next start: the name carries the "P:" mark.
  StartGame();
  EXPECT_EQ(Alias(), "P:Deniz");

  // Signing out through the button ends the kit's session and also sets AUTO_LOGIN to 0, so the
  // start below has nothing left to sign in with.
  cloud_->ClickLogOut();
  engine_->RunFrames(3, kFrame);
  EXPECT_FALSE(cloud_->loginStatus);
  EXPECT_FALSE(kit_->IsSignedIn());
  EXPECT_EQ(PreferenceKeys::AUTO_LOGIN.Get(), 0);
  EXPECT_TRUE(Shown("Cloud/Button/Login"));
  EXPECT_FALSE(Shown("Cloud/Button/Alias"));
  EXPECT_FALSE(Shown("Cloud/LogOutSlot/LogOut"));
  StartGame();
  EXPECT_FALSE(kit_->IsSignedIn()) << "signed out stays signed out";
}

TEST_F(CloudGuiTest, TheFirstUseHintShowsUntilTheCloudPanelWasOpenedOnce) {
  StartGame();
  Tap();  // signs in
  ASSERT_TRUE(cloud_->loginStatus);
  EXPECT_TRUE(Shown("Cloud/Hint"));
  Tap();  // signed in: the panel
  EXPECT_TRUE(Shown("Cloud/Popup"));
  EXPECT_EQ(cloud_->cloudPopup->user_name->text, "Deniz");
  EXPECT_FALSE(Shown("Cloud/Hint"));
  // FT is stored when the panel opens, and it keeps the hint hidden after the restart below.
  EXPECT_EQ(PreferenceKeys::FT.Get(), 1);
  cloud_->cloudPopup->ClosePopup();
  Tap();
  EXPECT_TRUE(Shown("Cloud/Popup")) << "once per tap";
  StartGame();
  EXPECT_TRUE(cloud_->loginStatus);
  EXPECT_FALSE(Shown("Cloud/Hint"));
}

TEST_F(CloudGuiTest, AFailedSignInSaysSoAndOpensNothingItWasAskedFor) {
  StartGame(/*service=*/false);
  Garage* garage = engine_->FindObjectOfType<Garage>();
  ASSERT_NE(garage, nullptr);
  garage->ClickShowLeaderboard();
  // Three frames are enough here, because this button starts the sign-in without the click delay
  // of the cloud button.
  engine_->RunFrames(3, kFrame);
  EXPECT_FALSE(cloud_->loginStatus);
  EXPECT_EQ(Notice(), Localization::Get("Login Error"));
  EXPECT_FALSE(Shown("Leaderboards/Panel"));
  EXPECT_FALSE(Shown("Cloud/Button/Wait"));
  EXPECT_TRUE(Shown("Cloud/Button/Off"));
  EXPECT_TRUE(cloud_->loginForLeaderboard) << "pending until the next request";
}

TEST_F(CloudGuiTest, TheGarageButtonsSignInFirstAndThenOpenTheirView) {
  StartGame();
  Garage* garage = engine_->FindObjectOfType<Garage>();
  garage->ClickShowLeaderboard();
  engine_->RunFrames(3, kFrame);
  ASSERT_TRUE(cloud_->loginStatus);
  ASSERT_TRUE(Shown("Leaderboards/Panel"));
  EXPECT_FALSE(cloud_->loginForLeaderboard);

  // A board's view is drawn by the game from the kit's store.
  kit_->ReportScore("LD_Forest_Map_02", 812);
  engine_->RunFrames(2, kFrame);
  LeaderboardGUI::instance->Open_LD_Forest_Map_02();
  engine_->RunFrames(2, kFrame);
  ASSERT_TRUE(Shown("ServicesView/Panel"));
  const auto* title = Ui("ServicesView/Panel/Box/Title")->GetComponent<UILabel>();
  const auto* body = Ui("ServicesView/Panel/Box/Body")->GetComponent<UILabel>();
  EXPECT_EQ(title->text, Localization::Get("LD_Forest_Map_02"));
  EXPECT_NE(body->text.find("81 s"), std::string::npos) << body->text;

  // The back key closes one view at a time: the board first, then the leaderboard under it.
  ScriptedInput input;
  engine_->input().set_source(&input);
  const auto back = [&] {
    input.KeyDown(KeyCode::kEscape);
    engine_->Frame(kFrame);
    input.KeyUp(KeyCode::kEscape);
    engine_->RunFrames(20, kFrame);  // past the button's quarter second
  };
  back();
  EXPECT_FALSE(Shown("ServicesView/Panel"));
  EXPECT_TRUE(Shown("Leaderboards/Panel")) << "still open under the board";
  back();
  EXPECT_FALSE(Shown("Leaderboards/Panel"));
  engine_->input().set_source(nullptr);
}

TEST_F(CloudGuiTest, OnAndroidTheAchievementsButtonSignsInAndShowsTheProgress) {
  settings_.platform = RuntimePlatform::kAndroid;
  StartGame();
  engine_->FindObjectOfType<Garage>()->ClickShowArchievement();
  engine_->RunFrames(3, kFrame);
  ASSERT_TRUE(cloud_->loginStatus);
  ASSERT_TRUE(Shown("ServicesView/Panel"));
  const auto* body = Ui("ServicesView/Panel/Box/Body")->GetComponent<UILabel>();
  const std::string opened = Localization::Get("ACH_ForestMap02") + "  100%";
  EXPECT_EQ(body->text.find(opened), std::string::npos);

  // Hidden by hand so that the later check proves the second click opened it. The panel is not
  // destroyed, so body stays valid.
  Ui("ServicesView/Panel")->SetActive(false);
  ArchievementManager::OpenedForest_Map02();
  engine_->RunFrames(2, kFrame);
  engine_->FindObjectOfType<Garage>()->ClickShowArchievement();  // signed in: the view at once
  engine_->RunFrames(2, kFrame);
  ASSERT_TRUE(Shown("ServicesView/Panel"));
  EXPECT_NE(body->text.find(opened), std::string::npos) << body->text;
}

TEST_F(CloudGuiTest, TheCloudPanelsMergeRefreshesCoinsAndOwnedVehicles) {
  StartGame();
  Tap();
  ASSERT_TRUE(cloud_->loginStatus);
  // The cloud copy from another device: more coins at a later version, and the Jeep owned.
  kit_->SetCloudInt64(CloudAPI::VERSION, 7);
  kit_->SetCloudInt64(CloudAPI::COIN, 120000);
  kit_->SetCloudString(CloudAPI::CAR_LIST, "Jeep_03:");
  Garage* garage = engine_->FindObjectOfType<Garage>();
  garage->clickNext();  // the Jeep, not owned yet
  ASSERT_EQ(SceneLoader::active_car.get(), "Jeep_03");
  EXPECT_TRUE(Shown("Purchase"));

  Tap();  // the panel
  CloudPopup* popup = cloud_->cloudPopup.get();
  // The merge happens inside this call: coins, label and ownership are checked below without a
  // frame in between. Only the waiting text and the disabled button last for kSyncSeconds.
  popup->ClickSyncCloud();
  EXPECT_EQ(popup->last_update->text, Localization::Get("Wait..."));
  EXPECT_FALSE(popup->buttonCollider->enabled());
  // The new device is at version 0 with 65000 coins, so the cloud's version 7 wins and its balance
  // replaces the device's instead of being added.
  EXPECT_EQ(GameDB::instance->_GetCoin(), 120000);
  EXPECT_EQ(Ui("Coins/Label")->GetComponent<UILabel>()->text, "120,000");
  EXPECT_TRUE(Shown("Start")) << "the merged vehicle is owned at once";
  EXPECT_FALSE(Shown("Purchase"));

  // The cast drops any fraction of a frame; the two extra frames make up for that and let the
  // panel close.
  engine_->RunFrames(static_cast<int>(CloudPopup::kSyncSeconds / kFrame) + 2, kFrame);
  EXPECT_FALSE(Shown("Cloud/Popup")) << "closes by itself";
  EXPECT_TRUE(popup->buttonCollider->enabled());
  EXPECT_FALSE(CloudAPI::GetLastUpdate().empty());
  EXPECT_EQ(popup->last_update->text, CloudAPI::GetLastUpdate());
}

TEST_F(CloudGuiTest, EscapeClosesAnOpenPanelWithoutAskingToQuit) {
  StartGame();
  ScriptedInput input;
  engine_->input().set_source(&input);
  // The first tap signs in, the second opens the panel.
  Tap();
  Tap();
  ASSERT_TRUE(Shown("Cloud/Popup"));
  input.KeyDown(KeyCode::kEscape);
  // One frame with the key held registers the press; it is released before the 20 frames in which
  // the panel closes.
  engine_->Frame(kFrame);
  input.KeyUp(KeyCode::kEscape);
  engine_->RunFrames(20, kFrame);
  EXPECT_FALSE(Shown("Cloud/Popup"));
  // ExitPopup sits directly under the UI root, outside the page that Ui and Shown search.
  EXPECT_FALSE(engine_->Find("UI Root")->transform().Find("ExitPopup")->gameObject()->activeSelf());
  // With nothing open the same key asks before quitting, as before.
  input.KeyDown(KeyCode::kEscape);
  engine_->Frame(kFrame);
  input.KeyUp(KeyCode::kEscape);
  engine_->RunFrames(2, kFrame);
  EXPECT_TRUE(engine_->Find("UI Root")->transform().Find("ExitPopup")->gameObject()->activeSelf());
}

TEST_F(CloudGuiTest, TheSignOutButtonIsHiddenOnIos) {
  for (RuntimePlatform platform :
       {RuntimePlatform::kDesktop, RuntimePlatform::kAndroid, RuntimePlatform::kIOS}) {
    SCOPED_TRACE(std::string(RuntimePlatformName(platform)));
    settings_.platform = platform;
    StartGame();
    // Nobody is signed in here, so the button inside the slot is hidden on every platform; only
    // the slot itself tells iOS from the others.
    EXPECT_EQ(Shown("Cloud/LogOutSlot"), platform != RuntimePlatform::kIOS);
  }
}

}  // namespace
}  // namespace rl::testing
