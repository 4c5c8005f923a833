/*
 * Runs alpha and position tweens frame by frame at a fixed step and checks the value, the end
 * notification and the enabled flag at chosen moments. The fixture puts a sprite and an end
 * counter on one object and prepares fades from 1 to 0 that wait for PlayForward. Expected values
 * come from counting frames: elapsed time is the number of frames times 0.02 s.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/tween_alpha.h"
#include "platform/ui/tween_position.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_sprite.h"

namespace rl {
namespace {

// Counts the tween ends it is bound to.
class EndCounter : public Behaviour {
 public:
  RL_COMPONENT(EndCounter)
  int ends = 0;
  void OnEnd() { ++ends; }
  static void Reflect(TypeBuilder<EndCounter>& t) { t.Method("OnEnd", &EndCounter::OnEnd); }
};

constexpr float kDt = 0.02f;

struct TweenFixture : ::testing::Test {
  Engine engine;
  GameObject* object = engine.CreateGameObject("fade");
  UISprite* sprite = object->AddComponent<UISprite>();
  EndCounter* counter = object->AddComponent<EndCounter>();

  TweenAlpha* MakeFade(float duration, float delay = 0) {
    auto* t = object->AddComponent<TweenAlpha>();
    t->from = 1;
    t->to = 0;
    t->duration = duration;
    t->delay = delay;
    // The handler is bound by the name EndCounter registers, so each finished run adds one to
    // ends.
    t->onFinished = MethodBinding{Handle<Component>(counter), "OnEnd"};
    // Keeps the fade still until PlayForward enables it, so a test's frame count starts there.
    t->set_enabled(false);
    t->ResetToBeginning();
    return t;
  }
};

TEST_F(TweenFixture, FadeEndsInTheFrameItsDurationAddsUpToAndNotifiesOnce) {
  TweenAlpha* fade = MakeFade(1.0f);
  EXPECT_FLOAT_EQ(sprite->alpha(), 1.0f);  // rewinding applies the start value at once
  fade->PlayForward();
  engine.RunFrames(25, kDt);
  // 25 frames are 0.5 s of a 1 s fade, half way from 1 to 0.
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-4f);
  engine.RunFrames(24, kDt);
  // 49 frames make 0.98 s, one frame short. The end must not come early through rounding in the
  // summed time.
  EXPECT_EQ(counter->ends, 0);
  EXPECT_TRUE(fade->enabled());
  engine.Frame(kDt);  // the 50th frame: 1 s
  EXPECT_EQ(counter->ends, 1);
  EXPECT_FLOAT_EQ(sprite->alpha(), 0.0f);
  EXPECT_FALSE(fade->enabled());
  // A finished tween has disabled itself, so further frames must not notify again.
  engine.RunFrames(10, kDt);
  EXPECT_EQ(counter->ends, 1);
}

TEST_F(TweenFixture, DelayHoldsTheStartValueThenRuns) {
  TweenAlpha* fade = MakeFade(0.4f, 0.2f);
  fade->PlayForward();
  engine.RunFrames(10, kDt);  // exactly the delay
  EXPECT_FLOAT_EQ(sprite->alpha(), 1.0f);
  // 0.2 s into the 0.4 s fade, now that the delay is used up.
  engine.RunFrames(10, kDt);
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-4f);
  // 30 frames in all: 0.2 s of delay and 0.4 s of fading.
  engine.RunFrames(10, kDt);
  EXPECT_EQ(counter->ends, 1);
}

TEST_F(TweenFixture, RestartDuringAFadeBeginsAgainFromANewStartAlpha) {
  TweenAlpha* fade = MakeFade(1.0f);
  fade->PlayForward();
  engine.RunFrames(40, kDt);
  EXPECT_NEAR(sprite->alpha(), 0.2f, 1e-4f);
  // A new from reaches the sprite through ResetToBeginning, which also drops the 0.8 s already
  // run: the end is again 50 frames away.
  fade->from = 0.8f;
  fade->ResetToBeginning();
  fade->PlayForward();
  EXPECT_FLOAT_EQ(sprite->alpha(), 0.8f);
  engine.RunFrames(49, kDt);
  EXPECT_EQ(counter->ends, 0);
  engine.Frame(kDt);
  EXPECT_EQ(counter->ends, 1);
}

TEST_F(TweenFixture, AFinishedTweenRestartedFromItsEndHandlerRunsAgain) {
  TweenAlpha* fade = MakeFade(0.1f);
  fade->PlayForward();
  engine.RunFrames(5, kDt);
  ASSERT_EQ(counter->ends, 1);
  fade->ResetToBeginning();
  // The first run left the tween disabled, so the rewind alone would not set it going.
  fade->PlayForward();
  engine.RunFrames(5, kDt);
  EXPECT_EQ(counter->ends, 2);
}

TEST_F(TweenFixture, ReverseRunsBackToFromAndPingPongNeverEnds) {
  TweenAlpha* fade = MakeFade(0.2f);
  fade->PlayForward();
  engine.RunFrames(10, kDt);
  ASSERT_FLOAT_EQ(sprite->alpha(), 0.0f);
  fade->PlayReverse();
  engine.RunFrames(5, kDt);
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-4f);
  engine.RunFrames(5, kDt);
  EXPECT_FLOAT_EQ(sprite->alpha(), 1.0f);
  // Reaching the start in reverse counts as an end too, the second after the forward run.
  EXPECT_EQ(counter->ends, 2);

  fade->style = UITweenStyle::kPingPong;
  // The tween last ran in reverse, so the direction is turned forward before the rewind.
  fade->PlayForward();
  fade->ResetToBeginning();
  engine.RunFrames(15, kDt);  // 0.3 s: to the end (0.2 s) and half way back
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-4f);
  EXPECT_FALSE(fade->playingForward());
  engine.RunFrames(100, kDt);
  EXPECT_TRUE(fade->enabled());
  EXPECT_EQ(counter->ends, 2);
}

TEST_F(TweenFixture, TimeScaleZeroStopsOnlyTweensThatFollowIt) {
  TweenAlpha* fade = MakeFade(0.2f);
  fade->PlayForward();
  engine.time().time_scale = 0;
  engine.RunFrames(5, kDt);
  // 5 frames are 0.1 s of 0.2 s, which passed even though scaled time stood still.
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-4f);  // unscaled by default: menus fade in a pause
  fade->ignoreTimeScale = false;
  engine.RunFrames(5, kDt);
  EXPECT_NEAR(sprite->alpha(), 0.5f, 1e-4f);
}

TEST_F(TweenFixture, AlphaTweenFadesThePanelWhenThereIsOneAndPositionTweenMoves) {
  auto* panel = object->AddComponent<UIPanel>();
  TweenAlpha* fade = MakeFade(0.2f);
  fade->PlayForward();
  engine.RunFrames(10, kDt);
  EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
  // The panel takes the fade in place of the sprite, whose own alpha stays at the 1 it had.
  EXPECT_FLOAT_EQ(sprite->alpha(), 1.0f);

  auto* move = object->AddComponent<TweenPosition>();
  move->from = {0, 0, 0};
  move->to = {100, -40, 0};
  move->duration = 0.4f;
  move->ResetToBeginning();
  // Nothing disabled this tween, so it runs without PlayForward: 0.2 s of 0.4 s, half way to (100,
  // -40).
  engine.RunFrames(10, kDt);
  EXPECT_NEAR(object->transform().localPosition().x, 50, 1e-3f);
  EXPECT_NEAR(object->transform().localPosition().y, -20, 1e-3f);
}

}  // namespace
}  // namespace rl
