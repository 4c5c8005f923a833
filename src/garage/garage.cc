/*
 * Runs the garage screen: it steps through carList one vehicle at a time, offers the shown one for
 * sale or for driving, and leads through the menu pages to a scene. Start settles the first index
 * and gets the database; InvokeStart, loadingDelay seconds later, shows that vehicle and page 1.
 * From then on carIndex names the shown vehicle: clickNext and clickBack move it, and DrawScane
 * brings the objects, the buy and start buttons and SceneLoader::active_car in line before
 * _OnChangeCurrentCar is raised. Ownership is asked for again at each redraw, so a purchase or
 * cloud refresh only has to redo the buttons.
 */
#include "garage/garage.h"

#include <algorithm>

#include "garage/database_spawner.h"
#include "garage/game_db.h"
#include "garage/gui_purchase_button.h"
#include "garage/gui_setting.h"
#include "garage/preference_keys.h"
#include "levels/scene_loader.h"
#include "online/archievement_manager.h"
#include "online/cloud_api.h"
#include "online/cloud_gui.h"
#include "online/leaderboard_gui.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui_panel.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_damage.h"

namespace rl {

bool FieldCodec<Garage::carObjGroup>::Read(const Json& j, Garage::carObjGroup& v, LoadContext& ctx,
                                           std::string* e) {
  // The comma operator stores the message in *e first and then yields false, so each error return
  // is one statement.
  if (!j.is_object()) return *e = "expected carObjGroup object, got " + JsonKind(j), false;
  // Starting from a fresh value means a key absent from the JSON gets the type's default, not
  // whatever v held before.
  v = Garage::carObjGroup{};
  for (const auto& [key, value] : j.items()) {
    bool ok = true;
    if (key == "car") {
      ok = FieldCodec<Handle<GameObject>>::Read(value, v.car, ctx, e);
    } else if (key == "shadow") {
      ok = FieldCodec<Handle<GameObject>>::Read(value, v.shadow, ctx, e);
    } else if (key == "price") {
      ok = FieldCodec<int>::Read(value, v.price, ctx, e);
    } else if (key == "startY") {
      ok = FieldCodec<float>::Read(value, v.startY, ctx, e);
    } else {
      // An unknown key fails the read, so a misspelt field name is reported and does not pass
      // silently as a default.
      return *e = "unknown carObjGroup field '" + key + "'", false;
    }
    // Puts the key in front of the nested message, so a bad price reads as "price: " followed by
    // the codec's own text.
    if (!ok) return *e = key + ": " + *e, false;
  }
  return true;
}

// Writes the same four keys that Read accepts. A field added here must be added there too, since
// Read refuses keys it does not know.
Json FieldCodec<Garage::carObjGroup>::Write(const Garage::carObjGroup& v, SaveContext& ctx) {
  return Json{{"car", FieldCodec<Handle<GameObject>>::Write(v.car, ctx)},
              {"shadow", FieldCodec<Handle<GameObject>>::Write(v.shadow, ctx)},
              {"price", v.price},
              {"startY", v.startY}};
}

// Start schedules InvokeStart by this same string, so renaming it means changing both places. The
// cloud handler is absent because OnEnable subscribes it by member pointer.
void Garage::Reflect(TypeBuilder<Garage>& t) {
  t.Field("carList", &Garage::carList)
      .Field("defaultCarIndex", &Garage::defaultCarIndex)
      .Field("fakeLoading", &Garage::fakeLoading)
      .Field("loadingDelay", &Garage::loadingDelay, "s")
      .Field("GameGuiParent", &Garage::GameGuiParent)
      .Field("Page_01", &Garage::Page_01)
      .Field("Page_02", &Garage::Page_02)
      .Field("Page_03", &Garage::Page_03)
      .Field("Page_04", &Garage::Page_04)
      .Field("Page_05", &Garage::Page_05)
      .Field("SettingPage", &Garage::SettingPage)
      .Field("levelBonusLB", &Garage::levelBonusLB)
      .Field("rightButton", &Garage::rightButton)
      .Field("leftButton", &Garage::leftButton)
      .Field("purchaseButton", &Garage::purchaseButton)
      .Field("startButton", &Garage::startButton)
      .Field("DATABASE_PREF", &Garage::DATABASE_PREF)
      .Method("InvokeStart", &Garage::InvokeStart)
      .Method("clickNext", &Garage::clickNext)
      .Method("clickBack", &Garage::clickBack)
      .Method("OnNewCarPurchase", &Garage::OnNewCarPurchase)
      .Method("ClickPlayGame", &Garage::ClickPlayGame)
      .Method("Back_Page_02", &Garage::Back_Page_02)
      .Method("ClickMode_Challange", &Garage::ClickMode_Challange)
      .Method("Back_Page_03", &Garage::Back_Page_03)
      .Method("ClickMissions", &Garage::ClickMissions)
      .Method("Back_Page_04", &Garage::Back_Page_04)
      .Method("ClickRealMaps", &Garage::ClickRealMaps)
      .Method("Back_Page_05", &Garage::Back_Page_05)
      .Method("ClickMode_FreeDrive", &Garage::ClickMode_FreeDrive)
      .Method("ClickMode_FreeDrive_2", &Garage::ClickMode_FreeDrive_2)
      .Method("ClickLandSpace_01", &Garage::ClickLandSpace_01)
      .Method("ClickLandSpace_02", &Garage::ClickLandSpace_02)
      .Method("ClickLandSpace_03", &Garage::ClickLandSpace_03)
      .Method("ClickBonus01", &Garage::ClickBonus01)
      .Method("ClickBonus02", &Garage::ClickBonus02)
      .Method("ClickBonus03", &Garage::ClickBonus03)
      .Method("ClickTuning", &Garage::ClickTuning)
      .Method("ClickRealMaps_01", &Garage::ClickRealMaps_01)
      .Method("ClickRealMaps_02", &Garage::ClickRealMaps_02)
      .Method("ClickRealMaps_03", &Garage::ClickRealMaps_03)
      .Method("ClickRealMaps_04", &Garage::ClickRealMaps_04)
      .Method("ClickShowArchievement", &Garage::ClickShowArchievement)
      .Method("ClickShowLeaderboard", &Garage::ClickShowLeaderboard);
}

// Puts the vehicle back at its start height on hiding as well as on showing.
void Garage::carObjGroup::OnOff(bool status) const {
  if (GameObject* c = car.get()) c->SetActive(status);
  if (GameObject* s = shadow.get()) s->SetActive(status);
  SetStartPos();
}

// Replaces only the height: with startY 0.5 a vehicle at (2, 0.1, 7) goes to (2, 0.5, 7). The
// shadow object is not moved.
void Garage::carObjGroup::SetStartPos() const {
  GameObject* c = car.get();
  if (!c) return;
  const Vector3 p = c->transform().position();
  c->transform().set_position({p.x, startY, p.z});
}

// Page 1 stays transparent from here until InvokeStart sets its alpha back to 1, so it does not
// show while the loading cover is up.
void Garage::Awake() {
  SetPage1Alpha(0);
  for (const carObjGroup& entry : carList) {
    GameObject* c = entry.car.get();
    if (CarController* controller = c ? c->GetComponent<CarController>() : nullptr)
      controller->garageMode = true;
  }
}

void Garage::Start() {
  // With five vehicles a stored 7 becomes 4 and a stored -1 becomes 0. An empty list must skip the
  // clamp, because its upper bound of -1 would lie below the lower bound, which std::clamp does
  // not allow.
  defaultCarIndex = PreferenceKeys::DEFCAR.Get(defaultCarIndex);
  // A stored index beyond the list (the line-up became shorter) shows its nearest vehicle.
  if (!carList.empty())
    defaultCarIndex = std::clamp(defaultCarIndex, 0, static_cast<int>(carList.size()) - 1);
  GameObject* database =
      Engine::Current() ? DatabaseSpawner::Spawn(*Engine::Current(), DATABASE_PREF) : nullptr;
  // Without a database cDB is null: InitPriceButtons then leaves both buttons as they are, and
  // isOwned accepts only vehicles at price 0.
  cDB = database ? database->GetComponent<GameDB>() : nullptr;
  carIndex = defaultCarIndex;
  if (GameObject* loading = fakeLoading.get()) loading->SetActive(true);
  Invoke("InvokeStart", loadingDelay);
  if (GameObject* gui = GameGuiParent.get()) gui->SetActive(true);
  if (PreferenceKeys::FIN.Get() == 0) PreferenceKeys::FIN.Set(1);
  // The mission and bonus handlers set this flag, while the free drive and real map handlers do
  // not touch it. They rely on this reset to start with it off.
  GameDB::MissionMode = false;
}

void Garage::OnEnable() {
  CloudAPI::_OnRefreshCloud.Add(this, &Garage::CloudAPI__OnRefreshCloud);
}

void Garage::OnDisable() {
  CloudAPI::_OnRefreshCloud.Remove(this, &Garage::CloudAPI__OnRefreshCloud);
}

// Second half of the start-up. It switches on only the default vehicle and, unlike DrawScane, does
// not switch the others off, so the scene has to hold them inactive.
void Garage::InvokeStart() {
  if (GameObject* loading = fakeLoading.get()) loading->SetActive(false);
  // With no vehicle to show, page 1 stays transparent and no event is raised.
  if (!ValidIndex(defaultCarIndex)) return;
  carList[static_cast<size_t>(defaultCarIndex)].OnOff(true);
  InitPriceButtons(defaultCarIndex);
  SceneLoader::active_car = CarName(defaultCarIndex);
  ShowLevelBonus(defaultCarIndex);
  carIndex = defaultCarIndex;
  // Has to follow OnOff, because the arrows are worked out from which vehicles are active.
  ShowArrows();
  SetPage1Alpha(1);
  _OnChangeCurrentCar.Raise(SceneLoader::active_car);
}

// The object's name is the vehicle's identity: it is compared with the names in the "cars" table,
// handed to the purchase button and stored as active_car. Renaming the object therefore separates
// it from purchases already made. An invalid index or an empty handle gives "".
std::string Garage::CarName(int car_index) const {
  if (!ValidIndex(car_index)) return {};
  const GameObject* c = carList[static_cast<size_t>(car_index)].car.get();
  return c ? c->name() : std::string();
}

void Garage::InitPriceButtons(int car_index) {
  if (!ValidIndex(car_index) || !cDB) return;
  const std::string name = CarName(car_index);
  GUIPurchaseButton* buy = purchaseButton.get();
  const bool owned = isOwned(name);
  // Exactly one of the two buttons is meant to be up: buy for a vehicle not owned, start for an
  // owned one.
  if (buy) buy->gameObject()->SetActive(!owned);
  if (GameObject* start = startButton.get()) start->SetActive(owned);
  if (!owned && buy) buy->SetActiveCar(name, carList[static_cast<size_t>(car_index)].price);
}

bool Garage::isOwned(const std::string& car_name) const {
  for (const carObjGroup& entry : carList) {
    const GameObject* car = entry.car.get();
    if (!car || car->name() != car_name) continue;
    // A vehicle at price 0 is the starter: a new player drives it without buying anything.
    if (entry.price == 0) return true;
    // The first entry with this name decides about the price; when that is not 0, the database has
    // the last word. A name not in the list reaches the database as well.
    break;
  }
  return cDB && cDB->_isPurchaseCar(car_name);
}

// The bonus comes from the CarDamage on the vehicle object, not from its carList entry, so it is
// changed on the vehicle itself.
void Garage::ShowLevelBonus(int car_index) {
  UILabel* label = levelBonusLB.get();
  GameObject* c =
      ValidIndex(car_index) ? carList[static_cast<size_t>(car_index)].car.get() : nullptr;
  const CarDamage* damage = c ? c->GetComponent<CarDamage>() : nullptr;
  if (label && damage) label->text = "+" + std::to_string(damage->LevelBonus);
}

void Garage::DrawScane() {
  // The others go off before the shown one goes on, so an object shared by two entries, such as a
  // shadow, ends up active.
  for (size_t i = 0; i < carList.size(); ++i)
    if (static_cast<int>(i) != carIndex) carList[i].OnOff(false);
  if (!ValidIndex(carIndex)) return;
  carList[static_cast<size_t>(carIndex)].OnOff(true);
  InitPriceButtons(carIndex);
  SceneLoader::active_car = CarName(carIndex);
  ShowLevelBonus(carIndex);
}

// Looks at the first and last vehicles' own active flags instead of carIndex, so call it after the
// vehicles have been switched. With three vehicles, the first shows only the right arrow, the
// second both and the third only the left.
void Garage::ShowArrows() {
  if (carList.empty()) return;
  const GameObject* first = carList.front().car.get();
  const GameObject* last = carList.back().car.get();
  if (GameObject* left = leftButton.get()) left->SetActive(first && !first->activeSelf());
  if (GameObject* right = rightButton.get()) right->SetActive(last && !last->activeSelf());
}

void Garage::clickNext() {
  // The cast keeps the subtraction signed: an empty list gives -1, where size() - 1 would wrap to
  // a huge number. With three vehicles, index 2 is the end, since 2 < 2 fails.
  if (carIndex < static_cast<int>(carList.size()) - 1) {
    ++carIndex;
    DrawScane();
  }
  ShowArrows();
  // Stores the vehicle being looked at, owned or not, so the next Start comes back to it. At the
  // end of the list this and the event still run, with the vehicle unchanged.
  PreferenceKeys::DEFCAR.Set(carIndex);
  _OnChangeCurrentCar.Raise(SceneLoader::active_car);
}

void Garage::clickBack() {
  if (carIndex > 0) {
    --carIndex;
    DrawScane();
  }
  ShowArrows();
  PreferenceKeys::DEFCAR.Set(carIndex);
  _OnChangeCurrentCar.Raise(SceneLoader::active_car);
}

// The shown vehicle stays the same, so only the buttons are redone. The purchase must already be
// in the database, because isOwned reads it from there.
void Garage::OnNewCarPurchase() {
  InitPriceButtons(carIndex);
}

// The refresh can change which vehicles are owned, so the shown one may have to swap its buy
// button for start.
void Garage::CloudAPI__OnRefreshCloud() {
  InitPriceButtons(carIndex);
}

// Page 1 is only faded, never deactivated here, unlike the pages that go through SetPage.
void Garage::SetPage1Alpha(float alpha) {
  GameObject* page = Page_01.get();
  if (UIPanel* panel = page ? page->GetComponent<UIPanel>() : nullptr) panel->set_alpha(alpha);
}

void Garage::SetPage(const Handle<GameObject>& page, bool shown) {
  GameObject* p = page.get();
  if (!p) return;
  p->SetActive(shown);
  // The back key and the pad's focus tell a page that is up by its panel.
  if (UIPanel* panel = p->GetComponent<UIPanel>()) panel->set_alpha(shown ? 1.0f : 0.0f);
}

// Page 1 leads to page 2, which leads to 3 (challenge), 4 (missions) and 5 (real maps). Each Back
// handler goes up one step, so page 1 regains its alpha only in Back_Page_02.
void Garage::ClickPlayGame() {
  SetPage1Alpha(0);
  SetPage(Page_02, true);
}
void Garage::Back_Page_02() {
  SetPage(Page_02, false);
  SetPage1Alpha(1);
}
void Garage::ClickMode_Challange() {
  SetPage1Alpha(0);
  SetPage(Page_02, false);
  SetPage(Page_03, true);
}
void Garage::Back_Page_03() {
  SetPage1Alpha(0);
  SetPage(Page_02, true);
  SetPage(Page_03, false);
}
void Garage::ClickMissions() {
  SetPage1Alpha(0);
  SetPage(Page_02, false);
  SetPage(Page_04, true);
}
void Garage::Back_Page_04() {
  SetPage1Alpha(0);
  SetPage(Page_02, true);
  SetPage(Page_04, false);
}
void Garage::ClickRealMaps() {
  SetPage1Alpha(0);
  SetPage(Page_02, false);
  SetPage(Page_05, true);
}
void Garage::Back_Page_05() {
  SetPage1Alpha(0);
  SetPage(Page_02, true);
  SetPage(Page_05, false);
}
void Garage::ClickMode_FreeDrive() {
  SetPage(Page_02, false);
  SceneLoader::OpenLevelName("FreeDrive_1");
}
void Garage::ClickMode_FreeDrive_2() {
  SetPage(Page_02, false);
  SceneLoader::OpenLevelName("FreeDrive_2");
}
void Garage::ClickLandSpace_01() {
  // Set before the scene is opened, so the flag is already in place when the load is requested.
  GameDB::MissionMode = true;
  ArchievementManager::OpenedMission_Map01();
  SceneLoader::OpenLevelName("LandSpace_01");
}
void Garage::ClickLandSpace_02() {
  GameDB::MissionMode = true;
  ArchievementManager::OpenedMission_Map02();
  SceneLoader::OpenLevelName("LandSpace_02");
}
void Garage::ClickLandSpace_03() {
  GameDB::MissionMode = true;
  ArchievementManager::OpenedMission_Map03();
  SceneLoader::OpenLevelName("LandSpace_03");
}
// Bonus levels count as mission mode too, but unlike the mission maps they report nothing to
// ArchievementManager.
void Garage::ClickBonus01() {
  GameDB::MissionMode = true;
  SceneLoader::OpenLevelName("BonusLevel_01");
}
void Garage::ClickBonus02() {
  GameDB::MissionMode = true;
  SceneLoader::OpenLevelName("BonusLevel_02");
}
void Garage::ClickBonus03() {
  GameDB::MissionMode = true;
  SceneLoader::OpenLevelName("BonusLevel_03");
}
void Garage::ClickTuning() {
  SceneLoader::OpenLevelName("Tuning");
}
// Real maps report their opening to ArchievementManager but leave MissionMode as it is.
void Garage::ClickRealMaps_01() {
  ArchievementManager::OpenedForest_Map01();
  SceneLoader::OpenLevelName("Terrain_Real_Racecourse");
}
void Garage::ClickRealMaps_02() {
  ArchievementManager::OpenedForest_Map02();
  SceneLoader::OpenLevelName("Terrain_Real_Racecourse_2");
}
void Garage::ClickRealMaps_03() {
  ArchievementManager::OpenedForest_Map03();
  SceneLoader::OpenLevelName("Terrain_Real_Racecourse_3");
}
void Garage::ClickRealMaps_04() {
  ArchievementManager::OpenedForest_Map04();
  SceneLoader::OpenLevelName("Terrain_Real_Racecourse_4");
}

// Both need a signed-in player: the cloud button signs in first and opens the view after.
void Garage::ClickShowArchievement() {
  CloudGUI* cloud = CloudGUI::instance.get();
  if (!cloud) return;
  if (cloud->loginStatus)
    ArchievementManager::ShowAchievementsUI();
  else
    cloud->ExternalLogin_Archievement();
}

void Garage::ClickShowLeaderboard() {
  CloudGUI* cloud = CloudGUI::instance.get();
  if (!cloud) return;
  // Signed out, the click ends here and the cloud button takes over; the board is opened directly
  // only for a player already signed in.
  if (!cloud->loginStatus) return cloud->ExternalLogin_Leaderboard();
  if (LeaderboardGUI* board = LeaderboardGUI::instance.get()) board->OpenLeaderBoardGUI();
}

}  // namespace rl
