#pragma once
// The main menu in "Main": one vehicle at a time on the stand, arrows through the line-up, the
// price (vehicle not owned) or the start control (owned), the shown vehicle's level bonus, and
// the five menu pages that lead to every game mode.
//
// Creation: page 1's panel is made invisible and every listed vehicle becomes a display model
// (CarController::garageMode). Start: the vehicle index from "DEFCAR" (the scene's
// defaultCarIndex when absent; a stored index beyond the list, say after the line-up shrank,
// falls back to the nearest valid one), the database object found or made, the loading overlay
// shown, and after loadingDelay seconds InvokeStart shows the vehicle and page 1 and fires
// _OnChangeCurrentCar. Each arrow press moves the index (never past either end), redraws,
// stores "DEFCAR" and fires _OnChangeCurrentCar with the shown vehicle's name, even when the
// index did not move. SceneLoader::active_car always names the shown vehicle. A vehicle listed
// at price 0 counts as owned: it is the starter a new player drives at once.
//
// Page 1 stays active and is shown by its UIPanel's alpha (1 or 0); pages 2 to 5 are shown by
// activating them. Mode handlers leave through SceneLoader::OpenLevelName; a scene that does not
// exist yet is refused by the loader, which keeps the garage running.

#include <string>
#include <vector>

#include "core/game_event.h"
#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class GameDB;
class GUISetting;
class GUIPurchaseButton;
class UIPanel;

class Garage : public Behaviour {
 public:
  RL_COMPONENT(Garage)

  // One vehicle of the line-up.
  struct carObjGroup {
    Handle<GameObject> car;     // its name is the vehicle's name everywhere
    Handle<GameObject> shadow;  // shown and hidden with it
    int price = 0;              // coins
    float startY = 0;           // world height it is placed at when shown or hidden

    void OnOff(bool status) const;
    void SetStartPos() const;
  };

  static inline GameEvent<Garage, std::string> _OnChangeCurrentCar{"Garage._OnChangeCurrentCar"};

  std::vector<carObjGroup> carList;
  int defaultCarIndex = 0;
  Handle<GameObject> fakeLoading;
  float loadingDelay = 0.5f;  // seconds
  Handle<GameObject> GameGuiParent;
  Handle<GameObject> Page_01;
  Handle<GameObject> Page_02;
  Handle<GameObject> Page_03;
  Handle<GameObject> Page_04;
  Handle<GameObject> Page_05;
  Handle<GUISetting> SettingPage;  // the settings page; the garage itself does not use it
  Handle<UILabel> levelBonusLB;
  Handle<GameObject> rightButton;
  Handle<GameObject> leftButton;
  Handle<GUIPurchaseButton> purchaseButton;
  Handle<GameObject> startButton;
  std::string DATABASE_PREF = "DATABASE";  // template path
  GameDB* cDB = nullptr;
  int carIndex = 0;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void InvokeStart();
  void InitPriceButtons(int car_index);
  void DrawScane();
  void clickNext();
  void clickBack();
  void OnNewCarPurchase();
  // The vehicle of the line-up named car_name is the player's: bought, or the price-0 starter.
  bool isOwned(const std::string& car_name) const;
  void CloudAPI__OnRefreshCloud();

  void ClickPlayGame();
  void Back_Page_02();
  void ClickMode_Challange();
  void Back_Page_03();
  void ClickMissions();
  void Back_Page_04();
  void ClickRealMaps();
  void Back_Page_05();
  void ClickMode_FreeDrive();
  void ClickMode_FreeDrive_2();
  void ClickLandSpace_01();
  void ClickLandSpace_02();
  void ClickLandSpace_03();
  void ClickBonus01();
  void ClickBonus02();
  void ClickBonus03();
  void ClickTuning();
  void ClickRealMaps_01();
  void ClickRealMaps_02();
  void ClickRealMaps_03();
  void ClickRealMaps_04();
  void ClickShowArchievement();
  void ClickShowLeaderboard();

  static void Reflect(TypeBuilder<Garage>& t);

 private:
  void ShowArrows();
  void ShowLevelBonus(int car_index);
  void SetPage1Alpha(float alpha);
  static void SetPage(const Handle<GameObject>& page, bool shown);
  std::string CarName(int car_index) const;
  bool ValidIndex(int car_index) const {
    return car_index >= 0 && car_index < static_cast<int>(carList.size());
  }
};

template <>
struct FieldCodec<Garage::carObjGroup> {
  static std::string TypeName() { return "carObjGroup"; }
  static bool Read(const Json& j, Garage::carObjGroup& v, LoadContext& ctx, std::string* e);
  static Json Write(const Garage::carObjGroup& v, SaveContext& ctx);
};

}  // namespace rl
