/*
 * Checks delayed calls made by method name through Invoke and InvokeRepeating, using two probes on
 * one engine. A call's due time is the game time when it was scheduled plus the delay, and it runs
 * in the first frame whose time reaches that, between Update and LateUpdate. The fixture stops at
 * game time 0.25, so the expected times in the tests count from there. Ping records its time in
 * ping_times, and the journal shows the order across both components.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/lifecycle_probe.h"

namespace rl {
namespace {

using Lines = std::vector<std::string>;
using Times = std::vector<double>;

// Frames of 1/8 s keep every game time exact in binary.
constexpr float kFrame = 0.125f;

class InvokeTest : public ::testing::Test {
 protected:
  InvokeTest() {
    // a is created before b, and the expected Update and LateUpdate order relies on that.
    a = engine.CreateGameObject("a")->AddComponent<LifecycleProbe>();
    b = engine.CreateGameObject("b")->AddComponent<LifecycleProbe>();
    engine.RunFrames(2, kFrame);  // game time 0.25
    journal.lines.clear();
  }
  Lines Calls() const { return journal.Only({"Ping", "Pong"}); }

  Engine engine;
  Journal& journal = Journal::On(engine);
  LifecycleProbe* a = nullptr;
  LifecycleProbe* b = nullptr;
};

TEST_F(InvokeTest, RunsAtTheDueFrameAndNotBefore) {
  // Due at 0.25 + 0.25 = 0.5, so the frame at 0.375 must leave it alone and the next one runs it.
  a->Invoke("Ping", 0.25f);
  EXPECT_TRUE(a->IsInvoking("Ping"));
  engine.Frame(kFrame);
  EXPECT_TRUE(a->ping_times.empty());
  engine.Frame(kFrame);
  EXPECT_EQ(a->ping_times, (Times{0.5}));
  EXPECT_FALSE(a->IsInvoking("Ping"));
  engine.RunFrames(4, kFrame);
  EXPECT_EQ(a->ping_times.size(), 1u);
}

TEST_F(InvokeTest, ALateFrameRunsTheCallOnceAtThatFramesTime) {
  // Due at 0.35, between frames; the call sees the frame's time, 0.375, and not its due time.
  a->Invoke("Ping", 0.1f);
  engine.Frame(kFrame);
  EXPECT_EQ(a->ping_times, (Times{0.375}));
}

TEST_F(InvokeTest, DueCallsRunByDueTimeThenBySchedulingOrderAfterUpdate) {
  // The Pings are due at 0.3 and the Pongs at 0.35, all within one frame. Scheduling Pong first
  // shows that due time comes before scheduling order, which only settles ties: b before a for
  // Ping, a before b for Pong.
  a->Invoke("Pong", 0.1f);
  b->Invoke("Ping", 0.05f);
  a->Invoke("Ping", 0.05f);
  b->Invoke("Pong", 0.1f);
  engine.Frame(kFrame);
  EXPECT_EQ(journal.Only({"Update", "Ping", "Pong", "LateUpdate"}),
            (Lines{"a.Update", "b.Update", "b.Ping", "a.Ping", "a.Pong", "b.Pong", "a.LateUpdate",
                   "b.LateUpdate"}));
}

TEST_F(InvokeTest, ACallScheduledWhileDueCallsRunWaitsForTheNextFrame) {
  // A zero delay is already due, but running it in the same pass would let calls that reschedule
  // themselves keep a frame from ending.
  a->hooks["Ping"] = [this] { b->Invoke("Pong", 0); };
  a->Invoke("Ping", 0.1f);
  engine.Frame(kFrame);
  EXPECT_EQ(Calls(), (Lines{"a.Ping"}));
  engine.Frame(kFrame);
  EXPECT_EQ(Calls(), (Lines{"a.Ping", "b.Pong"}));
}

TEST_F(InvokeTest, AnUnknownMethodIsLoggedWithClassAndMethodAndNothingIsScheduled) {
  ScopedLogCapture log;
  a->Invoke("Pnig", 0.1f);
  EXPECT_TRUE(log.sink().Contains("LifecycleProbe has no method 'Pnig'"));
  EXPECT_FALSE(a->IsInvoking("Pnig"));
  EXPECT_EQ(engine.scheduler().pending(), 0u);
}

TEST_F(InvokeTest, CancelInvokeDropsOneMethodOrAll) {
  a->Invoke("Ping", 0.1f);
  a->Invoke("Pong", 0.1f);
  b->Invoke("Ping", 0.1f);
  a->CancelInvoke("Ping");
  EXPECT_FALSE(a->IsInvoking("Ping"));
  EXPECT_TRUE(a->IsInvoking("Pong"));
  engine.Frame(kFrame);
  EXPECT_EQ(Calls(), (Lines{"a.Pong", "b.Ping"}));
  a->Invoke("Ping", 0.1f);
  a->Invoke("Pong", 0.1f);
  // Without a name, both of a's calls go, so the count stays at the two from the first round.
  a->CancelInvoke();
  engine.Frame(kFrame);
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(InvokeTest, DestroyingTheComponentOrItsObjectCancelsItsCalls) {
  // Destroyed between frames, destroyed in the very frame the call is due, and destroyed as a
  // component: none of them may run a call on a component that is going away.
  a->Invoke("Ping", 0.5f);
  // Due at 0.35, thus in the next frame, where b's own Update destroys its object just before due
  // calls run.
  b->Invoke("Ping", 0.1f);
  LifecycleProbe* c = engine.CreateGameObject("c")->AddComponent<LifecycleProbe>();
  c->Invoke("Ping", 0.1f);
  GameObject::Destroy(a->gameObject());
  GameObject* b_object = b->gameObject();
  b->hooks["Update"] = [b_object] { GameObject::Destroy(b_object); };
  c->hooks["Update"] = [c] { GameObject::Destroy(c); };
  // Six frames reach 1.0, well past a's due time of 0.75, so a call that had survived would show.
  engine.RunFrames(6, kFrame);
  EXPECT_EQ(Calls(), Lines{});
  EXPECT_EQ(engine.scheduler().pending(), 0u);
}

TEST_F(InvokeTest, AnInvokeRunsOnADisabledComponent) {
  a->Invoke("Ping", 0.1f);
  a->set_enabled(false);
  engine.Frame(kFrame);
  EXPECT_EQ(a->ping_times.size(), 1u);
}

TEST_F(InvokeTest, InvokeRepeatingRunsEachPeriodUntilCancelled) {
  // First at 0.25 + 0.125 = 0.375, then every 0.25.
  a->InvokeRepeating("Ping", 0.125f, 0.25f);
  engine.RunFrames(6, kFrame);  // up to 1.0
  EXPECT_EQ(a->ping_times, (Times{0.375, 0.625, 0.875}));
  // Cancelling from inside the call must also stop the next repeat: 1.125 still runs, 1.375 and
  // 1.625 do not.
  a->hooks["Ping"] = [this] { a->CancelInvoke("Ping"); };
  engine.RunFrames(6, kFrame);
  EXPECT_EQ(a->ping_times, (Times{0.375, 0.625, 0.875, 1.125}));
  EXPECT_FALSE(a->IsInvoking("Ping"));
}

TEST_F(InvokeTest, CallsFollowGameTimeNotRealTime) {
  a->Invoke("Ping", 0.25f);
  // Ten frames at scale 0 leave game time at 0.25, so the call still needs two normal frames to
  // reach 0.5.
  Time::set_timeScale(0);
  engine.RunFrames(10, kFrame);
  EXPECT_TRUE(a->ping_times.empty());
  Time::set_timeScale(1);
  engine.Frame(kFrame);
  EXPECT_TRUE(a->ping_times.empty());
  engine.Frame(kFrame);
  EXPECT_EQ(a->ping_times, (Times{0.5}));
}

}  // namespace
}  // namespace rl
