// The scene "Tuning" as the player meets it: the chosen vehicle parked on the stand, four
// sliders that move its wheels live, save, defaults and exit, and what is kept for the next run.

#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "garage/garage.h"
#include "garage/gui_purchase_dialog.h"
#include "garage/native_message.h"
#include "garage/tuning_paid_control.h"
#include "levels/scene_loader.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/localization.h"
#include "platform/ui/menu_focus.h"
#include "platform/ui/ui_slider.h"
#include "vehicle/car_controller.h"
#include "vehicle/gui_tuning.h"
#include "vehicle/mechanic_tuning.h"

namespace rl::testing {
namespace {

// Plays the tuning screen through the real scene and engine, checking three outcomes: what the
// sliders show, what reaches the wheel colliders, and what survives a restart. Most cases go
// through OpenTuning, which starts a new run, picks the vehicle, loads the scene and refills the
// shared screen_ and tuning_ pointers. Calling it a second time in a case stands for the player
// coming back later, so stored values show up there. The starter's case enters through the garage
// instead and leaves those pointers alone.
constexpr float kFrame = 0.02f;

class TuningSceneTest : public GameDBFixture {
 protected:
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    settings_.content_dir = RL_BUILD_CONTENT_DIR;
    Restart();
  }
  // A new run that opens the tuning stand for `car`, as the garage's tuning control does.
  void OpenTuning(const std::string& car) {
    // The order matters: the restart comes first, then the input source, and active_car must be
    // set before LoadNow because the scene spawns the vehicle it names. The five frames that
    // follow give that vehicle time to bind itself to the screen.
    Restart();
    engine_->input().set_source(&input_);
    SceneLoader::active_car = car;
    ASSERT_TRUE(engine_->scenes().LoadNow("Tuning"));
    engine_->RunFrames(5, kFrame);
    screen_ = GUITuning::instance.get();
    ASSERT_NE(screen_, nullptr);
    ASSERT_TRUE(screen_->enableTuning) << "the spawned vehicle never bound itself";
    tuning_ = screen_->MTuning();
    ASSERT_NE(tuning_, nullptr);
  }
  // Looks the slider up afresh on each call, by a path such as "Screen/WheelRadius", so no
  // reference outlives a restart.
  UISlider& Slider(const char* name) const {
    return *engine_->Find("UI Root")
                ->transform()
                .Find(std::string("Screen/") + name)
                ->gameObject()
                ->GetComponent<UISlider>();
  }
  float FirstWheelRadius() const { return tuning_->Wc.front()->radius(); }
  // Holds the key for one frame, then runs 20 more (0.4 s) with it released, so a second Press of
  // the same key counts as a new one.
  void Press(KeyCode key) {
    input_.KeyDown(key);
    engine_->Frame(kFrame);
    input_.KeyUp(key);
    engine_->RunFrames(20, kFrame);
  }

  ScriptedInput input_;
  // Both are borrowed from the loaded scene and null until OpenTuning fills them.
  GUITuning* screen_ = nullptr;
  MechanicTuning* tuning_ = nullptr;
};

TEST_F(TuningSceneTest, AFreshStandShowsTheDefaultsOnAParkedVehicle) {
  OpenTuning("Jeep_03");
  const GameObject* car = engine_->Find("Jeep_03");
  ASSERT_NE(car, nullptr) << "the chosen vehicle, under its own name";
  EXPECT_TRUE(tuning_->transform().IsChildOf(car->transform()));
  EXPECT_TRUE(car->GetComponent<CarController>()->garageMode) << "the arrows would drive it";
  const MechanicDefault& d = tuning_->MDefault;
  EXPECT_FLOAT_EQ(Slider("WheelRadius").value, d.wheelRadius);
  EXPECT_FLOAT_EQ(Slider("SpringLength").value, d.springLength);
  EXPECT_FLOAT_EQ(Slider("SpringStrength").value, d.springStrength);
  EXPECT_FLOAT_EQ(Slider("WheelOffset").value, d.wheelOfset);
  // Parked on the stand it stays there: the scene holds it.
  engine_->RunFrames(200, kFrame);
  const Vector3 at = car->transform().position();
  // The limit is on the squared distance: 0.05 allows a drift of about 0.22 from the origin after
  // 4 s.
  EXPECT_LT(at.x * at.x + at.z * at.z, 0.05f) << at.x << ", " << at.z;
  EXPECT_GT(at.y, 0.0f);
}

TEST_F(TuningSceneTest, SavedValuesAreKeptForTheNextRunAndUnsavedMovesAreNot) {
  OpenTuning("Trail_Buggy");
  Slider("WheelRadius").set_value(1);
  Slider("SpringStrength").set_value(0.2f);
  engine_->RunFrames(2, kFrame);
  // With the slider at 1 the radius is the sum of both fields, so maxRadius acts as the span added
  // to minRadius, not as the largest radius.
  EXPECT_FLOAT_EQ(FirstWheelRadius(), tuning_->minRadius + tuning_->maxRadius) << "live";
  screen_->Save();
  NativeMessage* message = NativeMessage::instance.get();
  ASSERT_NE(message, nullptr) << "the scene has no notice to confirm with";
  EXPECT_TRUE(message->messagePanel->activeInHierarchy());
  EXPECT_EQ(message->msgLB->text, Localization::Get("SETTING_SAVED"));

  Slider("WheelOffset").set_value(1);  // moved, then left without saving
  screen_->Exit();
  engine_->RunFrames(5, kFrame);

  OpenTuning("Trail_Buggy");  // the game restarted
  EXPECT_FLOAT_EQ(Slider("WheelRadius").value, 1);
  EXPECT_FLOAT_EQ(Slider("SpringStrength").value, 0.2f);
  // WheelOffset was still untouched when Save ran, so the stored value is the default and not the
  // later 1.
  EXPECT_FLOAT_EQ(Slider("WheelOffset").value, tuning_->MDefault.wheelOfset);
  EXPECT_FLOAT_EQ(FirstWheelRadius(), tuning_->minRadius + tuning_->maxRadius);

  // Another vehicle has a tuning of its own.
  OpenTuning("Jeep_03");
  EXPECT_FLOAT_EQ(Slider("WheelRadius").value, tuning_->MDefault.wheelRadius);
}

TEST_F(TuningSceneTest, DefaultsAreStoredAtOnceWithoutSave) {
  OpenTuning("Rock_Crawler");
  Slider("SpringLength").set_value(0.9f);
  // Storing 0.9 first gives SetDefaults something to overwrite; if it only moved the slider, the
  // reopened stand would show 0.9 again.
  screen_->Save();
  screen_->SetDefaults();
  EXPECT_FLOAT_EQ(Slider("SpringLength").value, tuning_->MDefault.springLength);
  screen_->Exit();

  OpenTuning("Rock_Crawler");
  EXPECT_FLOAT_EQ(Slider("SpringLength").value, tuning_->MDefault.springLength);
}

TEST_F(TuningSceneTest, TheStartersTuningIsBoughtInTheGarageAndOpensTheStand) {
  Restart();
  ASSERT_TRUE(engine_->scenes().LoadNow("Main"));
  engine_->RunFrames(45, kFrame);
  Garage* garage = engine_->FindObjectOfType<Garage>();
  ASSERT_NE(garage, nullptr);
  ASSERT_EQ(garage->carList[0].price, 0) << "the line-up starts with the free starter";
  // Read once the garage is up and kept as a copy, to compare with the purchase record and the
  // vehicle spawned on the stand.
  const std::string starter = SceneLoader::active_car.get();
  auto* lock = engine_->FindObjectOfType<TuningPaidControl>();
  ASSERT_NE(lock, nullptr);
  const int coins = GameDB::instance->_GetCoin();

  lock->ClickBuyTuning();  // owned without a purchase row: still the player's to tune
  ASSERT_TRUE(GUIPurchaseDialog::AnyOpen());
  // The click on the lock only opens the dialog; the coins go on confirming, so the starting
  // balance must cover lock->price.
  GUIPurchaseDialog::instance->ClickConfirm();
  engine_->RunFrames(20, kFrame);
  EXPECT_EQ(GameDB::instance->_GetCoin(), coins - lock->price);
  EXPECT_TRUE(GameDB::instance->_isPurchaseScene(starter));

  garage->ClickTuning();
  engine_->RunFrames(30, kFrame);
  ASSERT_EQ(engine_->scenes().active().name, "Tuning");
  ASSERT_NE(GUITuning::instance.get(), nullptr);
  EXPECT_TRUE(GUITuning::instance->enableTuning);
  EXPECT_NE(engine_->Find(starter), nullptr);
}

TEST_F(TuningSceneTest, KeysAloneMoveASliderAndSave) {
  OpenTuning("Jeep_03");
  MenuFocus* focus = engine_->Find("UI Root")->GetComponent<MenuFocus>();
  ASSERT_NE(focus, nullptr);
  Press(KeyCode::kDownArrow);  // shows the frame
  GameObject* radius = Slider("WheelRadius").gameObject();
  for (int i = 0; i < 10 && focus->focused() != radius; ++i) {
    ASSERT_NE(focus->focused(), nullptr);
    // A positive dy means the radius slider is higher on screen, so the focus moves up; the loop
    // gives up after ten presses.
    const float dy = radius->transform().position().y - focus->focused()->transform().position().y;
    Press(dy > 0 ? KeyCode::kUpArrow : KeyCode::kDownArrow);
  }
  ASSERT_EQ(focus->focused(), radius);
  const float before = Slider("WheelRadius").value;
  Press(KeyCode::kRightArrow);
  Press(KeyCode::kRightArrow);
  // Each press adds one sliderStep: from 0.5 with a step of 0.05, two presses would give 0.6.
  EXPECT_NEAR(Slider("WheelRadius").value, before + 2 * focus->sliderStep, 1e-5f);
  EXPECT_EQ(focus->focused(), radius) << "left and right belong to the slider";
  Press(KeyCode::kReturn);  // a tap would have jumped it to the middle
  EXPECT_NEAR(Slider("WheelRadius").value, before + 2 * focus->sliderStep, 1e-5f);
  // The tuning's wheelRadius holds the slider's position, not the collider's radius that
  // FirstWheelRadius reads.
  EXPECT_NEAR(tuning_->wheelRadius, before + 2 * focus->sliderStep, 1e-5f);
}

}  // namespace
}  // namespace rl::testing
