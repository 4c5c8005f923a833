#pragma once
// The main menu's cloud button: signs the player in to the game service, shows who is signed in,
// signs in again by itself on later starts ("AUTO_LOGIN" 1 after a sign-in, 0 after a sign-out),
// and opens the cloud panel (CloudPopup) once signed in. Buttons that need a signed-in player
// (leaderboards, achievements, the restore control) ask it to sign in first; the request waits
// (loginForLeaderboard / loginForArchievement, at most one) and is carried out when a sign-in
// succeeds.
//
//   Start        signed out: offline icons, userAlias "LOGIN", then RunLogin when "AUTO_LOGIN"
//                is 1. Signed in already: userAlias "P:" + name, online icons, and the kit is
//                asked to synchronise its store.
//   OnClick      (the button's tap) ClickDelay 0.25 s later: both pending requests cleared, then
//                RunLogin: signed in, the cloud panel opens ("FT" = 1, the hint goes); signed
//                out, a sign-in starts (spinner, loginLabel in loadingColor).
//   sign-in status (the kit's _OnSignInStatus): an error shows "Login Error" with the offline
//                icons; success shows the name, stores "AUTO_LOGIN" 1, asks for a synchronise
//                and opens whatever was pending.
//   synchronised (the kit's _OnSyncComplete) with success: CloudAPI::SetCloudValid.
//   ClickLogOut  spinner, then the kit signs out; OnLogOut takes its answer ("Logout Error \n" +
//                the error on failure, the state stays signed in).
//   ExternalRestore  signed out: RunLogin only. Signed in: the restore control locks and shows
//                its spinner for 3 s (CloseExternalRestore) and the merge runs.
// Without a kit (a device without the service) a sign-in fails at once with "Login Error".
// Messages go through NativeMessage::instance. Main thread only.

#include <string>

#include "core/handle.h"
#include "core/singleton.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/services/game_services.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_touch_handler.h"

namespace rl {

class CloudPopup;

class CloudGUI : public Behaviour, public UITouchHandler {
 public:
  RL_COMPONENT(CloudGUI)

  static constexpr float kClickDelay = 0.25f;     // s from the tap to ClickDelay
  static constexpr float kRestoreSeconds = 3.0f;  // the restore control stays locked this long

  static inline Instance<CloudGUI> instance;

  Handle<UILabel> userAlias;   // the player's name, or "LOGIN"
  Handle<UILabel> loginLabel;  // shown while signed out; its colour marks an attempt
  Handle<CloudPopup> cloudPopup;
  Handle<GameObject> logOutButton;
  Handle<GameObject> waitIcon;
  Handle<GameObject> onIcons;
  Handle<GameObject> offIcons;
  Handle<GameObject> tutorialObj;  // the first-use hint at the cloud button
  Handle<GameObject> restoreWait;
  Handle<GameObject> shopPanel;  // the panel that holds the restore control
  Handle<BoxCollider> restoreCollider;
  Color normColor = Color::White();
  Color loadingColor = {0.93f, 0.62f, 0.12f, 1};
  bool loginStatus = false;
  bool loginForLeaderboard = false;
  bool loginForArchievement = false;

  void Awake() override { instance.Register(this); }
  void OnDestroy() override { instance.Unregister(this); }
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void OnClick() override;
  void ClickDelay();
  void RunLogin();
  void ClickLogOut();
  void OnLogOut(bool _success, const std::string& _error);
  void ExternalLogin_Leaderboard();
  void ExternalLogin_Archievement();
  void ExternalRestore();
  void CloseExternalRestore();
  void OnIcons();
  void OffIcons();

  void GameServices__OnSignInStatus(SignInStatus status, std::string error);
  void GameServices__OnSyncComplete(SyncResult result);

  static void Reflect(TypeBuilder<CloudGUI>& t);

 private:
  void SetAlias(const std::string& text);
  void SetLoginColor(const Color& c);
};

}  // namespace rl
