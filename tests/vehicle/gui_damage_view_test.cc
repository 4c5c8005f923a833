// The damage pop-up and the camera shake, fed by CarDamage's event as the vehicle raises it.

#include "vehicle/gui_damage_view.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "levels/finish_dedect.h"
#include "platform/engine/engine.h"
#include "platform/ui/localization.h"
#include "platform/ui/tween_alpha.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"
#include "support/game_event_test_access.h"
#include "vehicle/camera_shake.h"
#include "vehicle/car_damage.h"

namespace rl {
namespace {

// Raises the damage and finish events by hand, so no vehicle or collision is needed, and watches
// two listeners to the same damage event: a label that shows a text and fades, and a camera that
// shakes. The tests built on Hud run one frame before the first event so that the new components
// have started. Later frames then advance the fade and the shake in steps of kFrame.
constexpr float kFrame = 0.02f;

EngineSettings WithContent() {
  EngineSettings s;
  s.content_dir = RL_CONTENT_DIR;
  return s;
}

// Label, tween and view share one object, while the shake sits on a separate camera. The engine
// owns them all, so the raw pointers last only as long as it does.
struct Hud {
  Hud() {
    UIRoot* root = UIRoot::Create(engine);
    GameObject* o = engine.CreateGameObject("DamageLabel", &root->transform());
    label = o->AddComponent<UILabel>();
    // Transparent and with its tween off, the label can become visible only through a hit.
    label->set_alpha(0);
    tween = o->AddComponent<TweenAlpha>();
    tween->duration = 1;
    tween->set_enabled(false);
    view = o->AddComponent<GUIDamageView>();
    view->tAlpha = tween;
    camera = engine.CreateGameObject("Camera");
    // A rest position away from the origin shows up a shake that returns to zero instead of to
    // where the camera stood.
    camera->transform().set_localPosition({1, 2, 3});
    shake = camera->AddComponent<CameraShake>();
  }
  // Adding 0.5 rounds to the nearest frame, so 1.1 s gives 55 frames even if the float division
  // lands just below that.
  void Seconds(float s) { engine.RunFrames(static_cast<int>(s / kFrame + 0.5f), kFrame); }
  float Offset() const { return Vector3::Distance(camera->transform().localPosition(), {1, 2, 3}); }

  Engine engine{WithContent()};
  UILabel* label = nullptr;
  TweenAlpha* tween = nullptr;
  GUIDamageView* view = nullptr;
  GameObject* camera = nullptr;
  CameraShake* shake = nullptr;
};

TEST(GUIDamageView, ShowsTheLocalisedWordAndTheCoinCostThenFadesFromFullOnEachHit) {
  struct Case {
    const char* language;
    float damage;
    const char* text;
    const char* next_text;  // after a second hit one point harder
  };
  for (const Case& c :
       {Case{"en", 12, "Damage 120", "Damage 130"}, Case{"tr", 8, "Hasar 80", "Hasar 90"}}) {
    SCOPED_TRACE(c.language);
    Hud hud;
    ASSERT_TRUE(Localization::SetLanguage(c.language));
    hud.engine.Frame(kFrame);
    GameEventTestAccess::Raise(CarDamage::_OnDamage, c.damage);
    // No frame has run since the event, so the view must set text and opacity inside its handler.
    // The number shown is ten times the damage: 12 gives 120.
    EXPECT_EQ(hud.label->text, c.text);
    EXPECT_FLOAT_EQ(hud.label->alpha(), 1);
    hud.Seconds(0.5f);
    EXPECT_NEAR(hud.label->alpha(), 0.5f, 0.05f);
    // A hit during the fade restarts it from full opacity with the new text.
    GameEventTestAccess::Raise(CarDamage::_OnDamage, c.damage + 1);
    EXPECT_FLOAT_EQ(hud.label->alpha(), 1);
    EXPECT_EQ(hud.label->text, c.next_text);
    hud.Seconds(1.1f);
    EXPECT_FLOAT_EQ(hud.label->alpha(), 0);
  }
}

TEST(GUIDamageView, AfterTheFinishHitsShakeTheCameraButTheLabelStaysSilent) {
  Hud hud;
  hud.engine.Frame(kFrame);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  EXPECT_FALSE(hud.view->en);
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 15);
  hud.engine.Frame(kFrame);
  EXPECT_EQ(hud.label->text, "");
  EXPECT_FLOAT_EQ(hud.label->alpha(), 0);
  // The strength is taken as seconds: 15 less one frame of 0.02 leaves 14.98.
  EXPECT_GT(hud.shake->shakeDuration, 14);
  EXPECT_GT(hud.Offset(), 0);
}

TEST(CameraShake, AHitShakesWithinTheRadiusForItsStrengthInSecondsThenRests) {
  Hud hud;
  hud.engine.Frame(kFrame);
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 20);
  float largest = 0;
  for (int i = 0; i < 100; ++i) {
    hud.engine.Frame(kFrame);
    largest = std::max(largest, hud.Offset());
    // The margin of 1e-5 only absorbs float rounding at the edge of the radius.
    ASSERT_LE(hud.Offset(), 0.7f + 1e-5f);
  }
  EXPECT_GT(largest, 0.3f);
  // A later hit replaces what is left of the shake rather than adding to it.
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 9);
  // After 2 s about 18 s of the first shake remain, so adding would give about 27 and keeping the
  // longer one 18.
  EXPECT_EQ(hud.shake->shakeDuration, 9);
  hud.Seconds(8.9f);
  EXPECT_GT(hud.shake->shakeDuration, 0);
  hud.Seconds(0.2f);
  // About 0.1 s was left before these 0.2 s, so the countdown must stop at exactly zero and not
  // run below it.
  EXPECT_EQ(hud.shake->shakeDuration, 0);
  EXPECT_EQ(hud.Offset(), 0);

  hud.shake->decreaseFactor = 4;  // a scene's shorter shake
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 8);
  // At four times the rate, 8 lasts 2 s: 1.9 s leaves about 0.4 on the counter, and the next 0.2 s
  // use it up.
  hud.Seconds(1.9f);
  EXPECT_GT(hud.shake->shakeDuration, 0);
  hud.Seconds(0.2f);
  EXPECT_EQ(hud.Offset(), 0);
}

TEST(CameraShake, ReEnablingTakesTheNewRestAndRegistersOnceAndDestroyingLeavesNone) {
  ScopedLogCapture log;
  Engine engine;
  GameObject* rig = engine.CreateGameObject("Rig");
  GameObject* cam = engine.CreateGameObject("Cam", &rig->transform());
  auto* shake = rig->AddComponent<CameraShake>();
  shake->camTransform = cam;
  // Moving the camera while the shake is off makes enabling the step that has to record the new
  // rest position.
  shake->set_enabled(false);
  cam->transform().set_localPosition({0, 5, -10});
  shake->set_enabled(true);
  EXPECT_EQ(shake->originalPos, Vector3(0, 5, -10));
  // Switching the object off and on repeats the subscription, which logs a complaint if the
  // earlier one was not dropped.
  rig->SetActive(false);
  rig->SetActive(true);
  EXPECT_FALSE(log.sink().Contains("subscribed twice"));
  GameEventTestAccess::Raise(CarDamage::_OnDamage, 8);
  engine.Frame(kFrame);
  EXPECT_NE(cam->transform().localPosition(), Vector3(0, 5, -10));
  EXPECT_EQ(rig->transform().localPosition(), Vector3::Zero());  // only the named object moves

  engine.Destroy(rig);
  engine.Frame(kFrame);
  // The event is static and outlives the rig, so a leftover subscriber would refer to a destroyed
  // component.
  EXPECT_FALSE(CarDamage::_OnDamage.HasSubscribers());
}

}  // namespace
}  // namespace rl
