// The scenes carry their helpers: the loading shade's caption and spinner in the garage, each
// platform's own settings and offers, the back key on the garage's popups, the tilt camera on
// every driving camera and the hitch only where there is a trailer to pull.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "cameras/gyro_camera.h"
#include "garage/game_db_fixture.h"
#include "garage/garage.h"
#include "garage/gui_purchase_dialog.h"
#include "garage/preference_keys.h"
#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_camera.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_system.h"
#include "util/gr_cam_rotate.h"
#include "util/gui_localize_combine.h"
#include "util/pin.h"
#include "vehicle/car_controller.h"

namespace rl::testing {
namespace {

// Loads scenes of the built content into an engine and checks their helper components and active
// flags by object path. SetUp registers the component types first, then points settings_ at the
// content and calls Restart() so that engine_ runs with it; the platform test repeats that order
// for each platform. A test loads a scene, runs frames of 0.02 s so that it can wake and fade in,
// sends keys or touches through a ScriptedInput where it needs them, and reads the objects. Game
// state such as the mission mode is set after Restart() and before LoadNow().
class UtilScenesTest : public GameDBFixture {
 protected:
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    settings_.content_dir = RL_BUILD_CONTENT_DIR;
    Restart();
  }
};

TEST_F(UtilScenesTest, TheLoadingShadeNamesItselfAndSpins) {
  ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
  engine_->RunFrames(2, 0.02f);
  const auto garages = engine_->FindObjectsOfType<Garage>();
  ASSERT_EQ(garages.size(), 1u);
  GameObject* shade = garages[0]->fakeLoading.get();
  ASSERT_NE(shade, nullptr);
  shade->SetActive(true);  // as a level button does before the level loads
  engine_->RunFrames(1, 0.02f);

  Transform* caption = shade->transform().Find("Label");
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(caption->gameObject()->GetComponent<GUILocalizeCombine>(), nullptr);
  EXPECT_EQ(caption->gameObject()->GetComponent<UILabel>()->text,
            Localization::Get("LOADING") + " " + Localization::Get("Wait..."));

  // Two orientations cannot show whole turns, so this comparison only holds while ten frames turn
  // the spinner by less than half a circle. A faster spinner needs fewer frames here.
  Transform* spinner = shade->transform().Find("Spinner");
  ASSERT_NE(spinner, nullptr);
  ASSERT_NE(spinner->gameObject()->GetComponent<GRCamRotate>(), nullptr);
  const Quaternion before = spinner->rotation();
  engine_->RunFrames(10, 0.02f);
  EXPECT_NEAR(Quaternion::Angle(before, spinner->rotation()), 10 * GRCamRotate::kDegreesPerFrame,
              0.05f);
}

// Finds an object by path: the part before the first slash is looked up in the engine, the rest
// below that root, so "UI Root/ExitPopup" looks for "ExitPopup" under "UI Root". Inactive children
// are found too, which the tests rely on when they check that a popup is closed. A missing root or
// child gives null.
GameObject* Object(Engine& engine, const std::string& path) {
  const auto slash = path.find('/');
  GameObject* root = engine.Find(path.substr(0, slash));
  // A path without a slash has to return here: npos + 1 wraps to 0, so the lookup below would
  // search for the root's own name among its children.
  if (!root || slash == std::string::npos) return root;
  Transform* t = root->transform().Find(path.substr(slash + 1));
  return t ? t->gameObject() : nullptr;
}

TEST_F(UtilScenesTest, TheGarageShowsEachPlatformItsOwnSettingsAndOffers) {
  const std::string settings = "UI Root/GameGui/Settings/";
  // The platform is part of the engine's settings, so each pass needs a Restart() before the scene
  // is loaded, or the objects would still be those chosen for the previous platform.
  for (const RuntimePlatform platform :
       {RuntimePlatform::kDesktop, RuntimePlatform::kAndroid, RuntimePlatform::kIOS}) {
    SCOPED_TRACE(std::string(RuntimePlatformName(platform)));
    settings_.platform = platform;
    Restart();
    ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
    engine_->RunFrames(2, 0.02f);
    const bool desktop = platform == RuntimePlatform::kDesktop;
    for (const char* name : {"Fullscreen", "Vsync", "FrameCap", "ControlsButton"}) {
      GameObject* o = Object(*engine_, settings + name);
      ASSERT_NE(o, nullptr) << name;
      EXPECT_EQ(o->activeSelf(), desktop) << name << ": a window and keys to set up";
    }
    for (const char* name : {"StyleCaption", "Style1", "Style2", "Style3", "ScreenTilt"}) {
      GameObject* o = Object(*engine_, settings + name);
      ASSERT_NE(o, nullptr) << name;
      EXPECT_EQ(o->activeSelf(), !desktop) << name << ": touch driving styles and the tilt";
    }
    for (const char* name : {"Music", "Sfx", "Quality", "UsageData"})
      EXPECT_TRUE(Object(*engine_, settings + name)->activeSelf()) << name;
    // The buttons each platform shows fill the grid from its top left, row after row: no
    // empty row above them and no gap between them.
    std::map<float, std::vector<float>, std::greater<float>> rows;  // y -> the xs shown there
    // Takes the x of hidden buttons as well, so the grid's full width is known even on a platform
    // that shows only part of it.
    std::set<float> columns;
    for (const char* name : {"Music", "Sfx", "Quality", "UsageData", "Fullscreen", "Vsync",
                             "FrameCap", "ScreenTilt"}) {
      const GameObject* o = Object(*engine_, settings + name);
      columns.insert(o->transform().localPosition().x);
      if (o->activeSelf())
        rows[o->transform().localPosition().y].push_back(o->transform().localPosition().x);
    }
    ASSERT_FALSE(rows.empty());
    // The map is ordered by falling y, so its first entry is the top row and rbegin() the bottom
    // one.
    EXPECT_EQ(rows.begin()->first,
              Object(*engine_, settings + "Music")->transform().localPosition().y)
        << "the first row is the shared one";
    std::vector<float> row_ys;
    for (auto& [y, xs] : rows) {
      std::sort(xs.begin(), xs.end());
      // A row of n buttons must sit on the n smallest column positions. With columns at 0, 100 and
      // 200, a row of two has to be {0, 100}; {0, 200} has a gap and {100, 200} starts too late.
      // The comparison is exact, since both sides come from the same stored positions.
      const std::vector<float> leftmost(columns.begin(),
                                        std::next(columns.begin(), static_cast<long>(xs.size())));
      EXPECT_EQ(xs, leftmost) << "row " << y << " starts at the left without a gap";
      // Only the bottom row may be shorter than the grid is wide.
      if (y != rows.rbegin()->first) {
        EXPECT_EQ(xs.size(), columns.size()) << "row " << y << " is full: another follows";
      }
      row_ys.push_back(y);
    }
    // Each gap between neighbouring rows is compared with the first one, so a hidden row in the
    // middle would show up as a gap twice as large. With one row there is nothing to compare.
    for (size_t i = 1; i < row_ys.size(); ++i)
      EXPECT_EQ(row_ys[i - 1] - row_ys[i], row_ys[0] - row_ys[1]) << "evenly spaced rows";
    GameObject* reward = Object(*engine_, "UI Root/GameGui/Page_01/RateReward");
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->activeSelf(), platform == RuntimePlatform::kAndroid);
  }
}

TEST_F(UtilScenesTest, TheBackKeyAnswersTheGaragesPopupAndNotTheQuitQuestion) {
  ScriptedInput input;
  ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
  // The source is set after the load and before the first frame, so no frame reads input from
  // elsewhere.
  engine_->input().set_source(&input);
  engine_->RunFrames(60, 0.02f);  // the garage fades its main page in
  GameObject* quit = Object(*engine_, "UI Root/ExitPopup");
  ASSERT_NE(quit, nullptr);
  // One full key press: down for a single frame, so that it counts once, then up. The 20 frames
  // that follow last 0.4 s, which leaves the button ready for the next press.
  auto back = [&] {
    input.KeyDown(KeyCode::kEscape);
    engine_->Frame(0.02f);
    input.KeyUp(KeyCode::kEscape);
    engine_->RunFrames(20, 0.02f);  // past the button's quarter second
  };
  struct Case {
    const char* popup;
  } cases[] = {{"UI Root/GameGui/RatePopup/Panel"}, {"UI Root/GameGui/UpdateNotice/Panel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popup);
    GameObject* popup = Object(*engine_, c.popup);
    ASSERT_NE(popup, nullptr);
    popup->SetActive(true);  // as the prompt shows it
    engine_->Frame(0.02f);
    back();
    EXPECT_FALSE(popup->activeSelf()) << "the back key dismisses it";
    EXPECT_FALSE(quit->activeSelf()) << "and asks nothing else";
  }
  // The same press now has to open the question. Without this step the checks above would also
  // pass if the back key never reached the quit popup at all.
  back();  // nothing open over the main page: now the quit question
  EXPECT_TRUE(quit->activeSelf());
}

TEST_F(UtilScenesTest, TheGaragesPromptsHoldTheGarageUntilTheyAreAnswered) {
  struct Case {
    const char* popup;
    const char* answer;
  } cases[] = {{"UI Root/GameGui/RatePopup/Panel", "Close"},
               {"UI Root/GameGui/UpdateNotice/Panel", "Cancel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popup);
    // Each prompt gets a fresh engine, because answering the first one and opening the mode page
    // would otherwise carry over into the second case.
    Restart();
    PreferenceKeys::OC.Set(3);  // the start that asks for a rating
    ScriptedInput input;
    ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
    engine_->input().set_source(&input);
    engine_->RunFrames(60, 0.02f);
    GameObject* popup = Object(*engine_, c.popup);
    GameObject* start = Object(*engine_, "UI Root/GameGui/Page_01/Start");
    GameObject* modes = Object(*engine_, "UI Root/GameGui/Page_02");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(modes, nullptr);
    // Both prompts are closed before the one under test is opened, since the garage may have
    // opened one by itself. A blocked tap can then only be the work of this case's popup.
    for (const char* other :
         {"UI Root/GameGui/RatePopup/Panel", "UI Root/GameGui/UpdateNotice/Panel"})
      Object(*engine_, other)->SetActive(false);
    popup->SetActive(true);  // as the prompt shows it
    engine_->Frame(0.02f);
    const UISystem* ui = engine_->GetSystem<UISystem>();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->uiCamera(), nullptr);
    // Taps the middle of an object: its world position is projected by the UI camera, because
    // touches are given in screen coordinates. The touch goes down and up at the same point, one
    // frame apart, so it reads as a click and not as a drag.
    auto tap = [&](const GameObject& at) {
      const Vector3 s = ui->uiCamera()->WorldToScreenPoint(at.transform().position());
      input.TouchDown(0, {s.x, s.y});
      engine_->Frame(0.02f);
      input.TouchUp(0, {s.x, s.y});
      engine_->RunFrames(20, 0.02f);  // past the button's quarter second
    };
    tap(*start);
    EXPECT_FALSE(modes->activeSelf()) << "the garage's buttons wait behind the prompt";
    EXPECT_TRUE(popup->activeSelf());

    // Whatever page comes up, the prompt is drawn over it and answers taps.
    for (Garage* garage : engine_->FindObjectsOfType<Garage>()) garage->ClickPlayGame();
    // The page was opened by calling the garage directly, because the prompt has just been shown
    // to swallow the tap on Start.
    engine_->RunFrames(5, 0.02f);
    ASSERT_TRUE(modes->activeSelf());
    const UISprite* box = popup->GetComponent<UISprite>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible()) << "not faded out with the garage's main page";
    const UIDrawList list = ui->BuildDrawList();
    // Gives the index of the last draw item that belongs to root, or -1 if it draws nothing. Later
    // items lie on top, so a popup that is not drawn can never pass the comparison below, whatever
    // the page gives.
    const auto last_of = [&](const GameObject* root) {
      ptrdiff_t at = -1;
      for (size_t i = 0; i < list.items.size(); ++i)
        if (list.items[i].widget->transform().IsChildOf(root->transform()))
          at = static_cast<ptrdiff_t>(i);
      return at;
    };
    EXPECT_GT(last_of(popup), last_of(modes)) << "drawn after the page";
    // The child named in the case is tapped while the mode page is up, so this also proves that
    // the page beneath does not take the touch.
    tap(*popup->transform().Find(c.answer)->gameObject());
    EXPECT_FALSE(popup->activeSelf()) << "its own buttons answer it";
  }
}

TEST_F(UtilScenesTest, ALockedTuningControlAnswersATapAnywhereOnIt) {
  ScriptedInput input;
  ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
  engine_->input().set_source(&input);
  engine_->RunFrames(60, 0.02f);
  // An open prompt holds back taps on the garage, so both are closed before the tuning control is
  // tried.
  for (const char* other :
       {"UI Root/GameGui/RatePopup/Panel", "UI Root/GameGui/UpdateNotice/Panel"})
    Object(*engine_, other)->SetActive(false);
  GameObject* label = Object(*engine_, "UI Root/GameGui/Page_01/Tuning/Label");
  ASSERT_NE(label, nullptr);
  // The control must be locked to begin with: only then does a tap mean an offer to buy.
  ASSERT_TRUE(Object(*engine_, "UI Root/GameGui/Page_01/Tuning/Lock")->activeSelf());
  const UISystem* ui = engine_->GetSystem<UISystem>();
  ASSERT_NE(ui, nullptr);
  // The "Tuning" caption above the unlock strip: the whole control offers the purchase.
  const Vector3 s = ui->uiCamera()->WorldToScreenPoint(label->transform().position());
  input.TouchDown(0, {s.x, s.y});
  engine_->Frame(0.02f);
  input.TouchUp(0, {s.x, s.y});
  engine_->RunFrames(20, 0.02f);
  const GUIPurchaseDialog* dialog = GUIPurchaseDialog::instance.get();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isOpen());
}

// Without a shadow map (medium and low) the display model's only shadow is the stand's soft mat,
// so both scenes that show it on the stand need one under it.
TEST_F(UtilScenesTest, TheGaragesDisplayModelStandsOnASoftShadow) {
  for (const char* scene : {"Main", "Tuning"}) {
    SCOPED_TRACE(scene);
    Restart();
    ASSERT_TRUE(engine_->scenes().LoadNow(scene));
    engine_->RunFrames(30, 0.02f);
    // The scene may hold more than one car; the display model is the one in garage mode, and the
    // last such car found is used.
    const CarController* shown = nullptr;
    for (const CarController* car : engine_->FindObjectsOfType<CarController>())
      if (car->garageMode) shown = car;
    ASSERT_NE(shown, nullptr);
    const Vector3 at = shown->transform().position();
    bool under = false;
    for (const MeshRenderer* mesh : engine_->FindObjectsOfType<MeshRenderer>()) {
      if (mesh->materials.empty() || mesh->materials.front().texture != "stand_shadow") continue;
      const Vector3 centre = mesh->transform().position();
      const Vector3 size = mesh->transform().lossyScale();
      // Takes the mat's world scale as its full size, so half of it reaches to each side: a scale
      // of 4 covers 2 m left and right of the centre. This fits a one-unit mesh that is not
      // turned. The mat must also lie no higher than the vehicle's origin, and one fitting mat is
      // enough.
      under = under || (std::abs(at.x - centre.x) < size.x / 2 &&
                        std::abs(at.z - centre.z) < size.z / 2 && centre.y <= at.y);
    }
    EXPECT_TRUE(under);
  }
}

TEST_F(UtilScenesTest, DrivingCamerasTiltAndTheHitchShowsOnlyInMissionMaps) {
  struct Case {
    const char* scene;
    bool mission;
  } cases[] = {{"T1_01", false},       {"T1_250", false},      {"Terrain_Real_Racecourse", false},
               {"FreeDrive_1", false}, {"DriveTest", false},   {"LandSpace_01", true},
               {"LandSpace_03", true}, {"BonusLevel_01", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    Restart();
    // The flag has to be set before the load, because the hitch is shown or hidden while the scene
    // comes up.
    GameDB::MissionMode = c.mission;  // as the garage's level buttons set it
    ASSERT_TRUE(engine_->scenes().LoadNow(c.scene));
    engine_->RunFrames(5, 0.02f);
    const auto cameras = engine_->FindObjectsOfType<Camera>();
    ASSERT_FALSE(cameras.empty());
    for (const Camera* camera : cameras) {
      // The UI camera draws the interface and not the road, so it needs no tilt.
      if (camera->gameObject()->GetComponent<UICamera>()) continue;
      EXPECT_NE(camera->gameObject()->GetComponent<gyroCamera>(), nullptr)
          << camera->gameObject()->name();
    }
    const auto pins = engine_->FindObjectsOfType<PIN>();
    ASSERT_EQ(pins.size(), 1u) << "the driven vehicle's hitch";
    // An empty group would let the loop below pass without checking a single hitch.
    ASSERT_FALSE(pins[0]->PINGroup.empty());
    for (const Handle<GameObject>& hitch : pins[0]->PINGroup) {
      ASSERT_NE(hitch.get(), nullptr);
      EXPECT_EQ(hitch->activeSelf(), c.mission);
    }
  }
  // The flag belongs to GameDB and not to this test's engine, so it is put back for the tests that
  // follow.
  GameDB::MissionMode = false;
}

}  // namespace
}  // namespace rl::testing
