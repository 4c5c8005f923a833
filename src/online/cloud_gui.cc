/*
 * Drives the cloud button as a small signed-in or signed-out state held in loginStatus. Taps,
 * automatic login and requests from other buttons meet in RunLogin, which either opens the panel
 * or starts a sign-in. The answer comes back through the status handler, which updates labels,
 * icons and the stored preference and then serves a pending request. Signing out runs the same
 * path backwards through OnLogOut.
 */
#include "online/cloud_gui.h"

#include "garage/native_message.h"
#include "garage/preference_keys.h"
#include "online/archievement_manager.h"
#include "online/cloud_api.h"
#include "online/cloud_popup.h"
#include "online/leaderboard_gui.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_handles.h"

namespace rl {
namespace {

// Toggles the label's whole game object; an unassigned or destroyed label is skipped.
void ShowLabel(const Handle<UILabel>& label, bool shown) {
  if (UILabel* l = label.get()) l->gameObject()->SetActive(shown);
}

// The text is dropped without a trace when no NativeMessage is registered.
void Message(const std::string& text) {
  if (NativeMessage* message = NativeMessage::instance.get()) message->ShowMessage(text);
}

}  // namespace

void CloudGUI::Reflect(TypeBuilder<CloudGUI>& t) {
  // Invoke finds ClickDelay and CloseExternalRestore by these strings, so renaming either one
  // means changing its Invoke call as well.
  t.Field("userAlias", &CloudGUI::userAlias)
      .Field("loginLabel", &CloudGUI::loginLabel)
      .Field("cloudPopup", &CloudGUI::cloudPopup)
      .Field("logOutButton", &CloudGUI::logOutButton)
      .Field("waitIcon", &CloudGUI::waitIcon)
      .Field("onIcons", &CloudGUI::onIcons)
      .Field("offIcons", &CloudGUI::offIcons)
      .Field("tutorialObj", &CloudGUI::tutorialObj)
      .Field("restoreWait", &CloudGUI::restoreWait)
      .Field("shopPanel", &CloudGUI::shopPanel)
      .Field("restoreCollider", &CloudGUI::restoreCollider)
      .Field("normColor", &CloudGUI::normColor)
      .Field("loadingColor", &CloudGUI::loadingColor)
      .Method("ClickDelay", &CloudGUI::ClickDelay)
      .Method("RunLogin", &CloudGUI::RunLogin)
      .Method("ClickLogOut", &CloudGUI::ClickLogOut)
      .Method("ExternalLogin_Leaderboard", &CloudGUI::ExternalLogin_Leaderboard)
      .Method("ExternalLogin_Archievement", &CloudGUI::ExternalLogin_Archievement)
      .Method("ExternalRestore", &CloudGUI::ExternalRestore)
      .Method("CloseExternalRestore", &CloudGUI::CloseExternalRestore);
}

void CloudGUI::OnEnable() {
  // Subscribed only while enabled; each Add here needs its matching Remove in OnDisable.
  GameServices::_OnSignInStatus.Add(this, &CloudGUI::GameServices__OnSignInStatus);
  GameServices::_OnSyncComplete.Add(this, &CloudGUI::GameServices__OnSyncComplete);
}

void CloudGUI::OnDisable() {
  GameServices::_OnSignInStatus.Remove(this, &CloudGUI::GameServices__OnSignInStatus);
  GameServices::_OnSyncComplete.Remove(this, &CloudGUI::GameServices__OnSyncComplete);
}

void CloudGUI::Start() {
  GameServices* kit = GameServices::Find();
  if (!kit || !kit->IsSignedIn()) {
    OffIcons();
    SetAlias(Localization::Get("LOGIN"));
    loginStatus = false;
    // Comes last, so the offline display is already in place when the attempt puts its spinner on
    // top.
    if (PreferenceKeys::AUTO_LOGIN.Get() == 1) RunLogin();
    return;
  }
  loginStatus = true;
  SetAlias("P:" + kit->PlayerName());
  SetLoginColor(normColor);
  ShowLabel(loginLabel, false);
  ShowLabel(userAlias, true);
  Show(waitIcon, false);
  OnIcons();
  kit->Synchronize();
}

void CloudGUI::OnClick() {
  Invoke("ClickDelay", kClickDelay);
}

void CloudGUI::ClickDelay() {
  // A failed sign-in leaves its pending request set. Clearing both here keeps a plain tap from
  // opening a leaderboard or achievements view asked for earlier.
  loginForLeaderboard = false;
  loginForArchievement = false;
  RunLogin();
}

void CloudGUI::RunLogin() {
  if (loginStatus) {
    if (CloudPopup* popup = cloudPopup.get()) popup->OpenPopup();
    // Marks the hint as used, so OnIcons stops showing it.
    PreferenceKeys::FT.Set(1);
    Show(tutorialObj, false);
    return;
  }
  Show(waitIcon, true);
  SetLoginColor(loadingColor);
  if (GameServices* kit = GameServices::Find()) {
    kit->SignIn();
  } else {
    // No service on this device: nothing would ever answer, so fail now rather than spin.
    GameServices__OnSignInStatus(SignInStatus::kFailed, "no game service");
  }
}

// The status value is ignored: an empty error text alone means success, so a caller reporting
// failure must pass some text, as RunLogin does without a kit.
void CloudGUI::GameServices__OnSignInStatus(SignInStatus, std::string error) {
  if (!error.empty()) {
    OffIcons();
    loginStatus = false;
    Show(waitIcon, false);
    Message(Localization::Get("Login Error"));
    return;
  }
  GameServices* kit = GameServices::Find();
  loginStatus = true;
  SetAlias(kit ? kit->PlayerName() : std::string());
  SetLoginColor(normColor);
  ShowLabel(loginLabel, false);
  ShowLabel(userAlias, true);
  Show(waitIcon, false);
  // Written only on success, so a failed attempt leaves the player's earlier choice as it was.
  PreferenceKeys::AUTO_LOGIN.Set(1);
  if (kit) kit->Synchronize();
  OnIcons();
  // The flag is cleared before the view opens, so a request is served once and does not return at
  // the next sign-in.
  if (loginForLeaderboard) {
    loginForLeaderboard = false;
    if (LeaderboardGUI* board = LeaderboardGUI::instance.get()) board->OpenLeaderBoardGUI();
  } else if (loginForArchievement) {
    loginForArchievement = false;
    ArchievementManager::ShowAchievementsUI();
  }
}

void CloudGUI::GameServices__OnSyncComplete(SyncResult result) {
  // A failed synchronise changes nothing here; validity, once stored, is not withdrawn.
  if (result.success) CloudAPI::SetCloudValid();
}

void CloudGUI::ClickLogOut() {
  Show(waitIcon, true);
  GameServices* kit = GameServices::Find();
  // With no kit there is nobody to sign out, so this counts as a success and still resets the
  // display and the preference.
  if (!kit) return OnLogOut(true, "");
  // The callback holds a handle instead of this, because the answer may arrive after the menu
  // object is destroyed; it is then ignored.
  kit->SignOut([self = Handle<CloudGUI>(this)](bool success, const std::string& error) {
    if (CloudGUI* gui = self.get()) gui->OnLogOut(success, error);
  });
}

void CloudGUI::OnLogOut(bool _success, const std::string& _error) {
  // Returns before any state changes, so a failed sign-out keeps loginStatus, the name and
  // automatic login.
  if (!_success) {
    Show(waitIcon, false);
    Message(Localization::Get("Logout Error") + " \n" + _error);
    return;
  }
  loginStatus = false;
  ShowLabel(loginLabel, true);
  ShowLabel(userAlias, false);
  Show(waitIcon, false);
  OffIcons();
  PreferenceKeys::AUTO_LOGIN.Set(0);
}

void CloudGUI::ExternalLogin_Leaderboard() {
  // The request is recorded before RunLogin because the status handler reads it, and without a kit
  // that handler runs inside the call.
  loginForLeaderboard = true;
  loginForArchievement = false;
  RunLogin();
}

void CloudGUI::ExternalLogin_Archievement() {
  loginForArchievement = true;
  loginForLeaderboard = false;
  RunLogin();
}

void CloudGUI::ExternalRestore() {
  if (!loginStatus) return RunLogin();
  // Blocks further taps on the restore control until CloseExternalRestore. The unlock runs on a
  // fixed timer and does not look at how the merge went.
  if (BoxCollider* area = restoreCollider.get()) area->set_enabled(false);
  Show(restoreWait, true);
  Invoke("CloseExternalRestore", kRestoreSeconds);
  CloudAPI::SyncData();
}

void CloudGUI::CloseExternalRestore() {
  Show(restoreWait, false);
  // Closes the surrounding panel along with the spinner, then makes the control tappable for the
  // next time the panel opens.
  Show(shopPanel, false);
  if (BoxCollider* area = restoreCollider.get()) area->set_enabled(true);
}

void CloudGUI::OnIcons() {
  Show(logOutButton, true);
  Show(onIcons, true);
  Show(offIcons, false);
  // The hint appears only until the player has first used the button while signed in, when
  // RunLogin sets FT to 1.
  if (PreferenceKeys::FT.Get() == 0) Show(tutorialObj, true);
}

void CloudGUI::OffIcons() {
  Show(logOutButton, false);
  Show(onIcons, false);
  Show(offIcons, true);
}

void CloudGUI::SetAlias(const std::string& text) {
  if (UILabel* label = userAlias.get()) label->text = text;
}

void CloudGUI::SetLoginColor(const Color& c) {
  if (UILabel* label = loginLabel.get()) label->color = c;
}

}  // namespace rl
