/*
 * Exercises GameEvent, a list of handlers that is called in subscription order, mostly through a
 * fixture with one event and three listeners that append to a shared call log. Raising goes
 * through GameEventTestAccess, because the event does not let outside code raise it. The central
 * concern is a list that changes while it is being dispatched: a listener runs an optional action
 * from inside its handler, and the log then shows who was still called. Further tests cover
 * subscribers that die without unsubscribing, duplicate subscriptions, and handlers that are free
 * functions or objects without lifetime tracking.
 */
#include "core/game_event.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "support/game_event_test_access.h"

namespace rl {
namespace {

using Calls = std::vector<std::string>;

// Empty tag used as the event's first template argument, to name the type that owns the right to
// raise.
struct Publisher {};

// Only the publisher (and the test seam) may raise; anyone may subscribe.
template <class Event>
concept RaisableByAnyone = requires(Event& e) {
  // Inside a requires expression an inaccessible member makes the concept false instead of
  // breaking the build, which lets the static_assert below test for the lack of access.
  e.Raise(1.0f);
};
template <class Event>
concept SubscribableByAnyone = requires(Event& e, void (*f)(float)) {
  e.Add(f);
};
static_assert(!RaisableByAnyone<GameEvent<Publisher, float>>);
static_assert(SubscribableByAnyone<GameEvent<Publisher, float>>);

// A subscriber that records each call and may act from inside its handler.
struct Listener : Tracked {
  // The reference ties all listeners of a test to one log, so the order of calls across listeners
  // can be compared, not just the count for each.
  Listener(std::string name, Calls& calls) : name(std::move(name)), calls(calls) {}
  void OnValue(float value) {
    calls.push_back(name + ":" + std::to_string(static_cast<int>(value)));
    // Runs after the call is recorded, so whatever a nested raise logs comes after this handler's
    // own entry, as in "a:1" before "a:9".
    if (action) action();
  }
  std::string name;
  Calls& calls;
  std::function<void()> action;
};

// A subscriber the event cannot watch for destruction (not Tracked).
struct PlainListener {
  void OnValue(float) { ++count; }
  int count = 0;
};

// The members are public because the actions in DispatchChange are lambdas outside the class that
// reach the event and listeners through a GameEventTest reference. calls stands before the
// listeners, which bind to it when they are built.
struct GameEventTest : ::testing::Test {
  GameEvent<Publisher, float> event{"Publisher._OnValue"};
  Calls calls;
  Listener a{"a", calls}, b{"b", calls}, c{"c", calls};
};

TEST_F(GameEventTest, RunsHandlersInSubscriptionOrderWithTheArguments) {
  EXPECT_FALSE(event.HasSubscribers());
  // Subscribed as b, a, c, so neither the names nor the order of declaration could produce the
  // expected result by chance.
  event.Add(&b, &Listener::OnValue);
  event.Add(&a, &Listener::OnValue);
  event.Add(&c, &Listener::OnValue);
  EXPECT_TRUE(event.HasSubscribers());
  GameEventTestAccess::Raise(event, 3);
  EXPECT_EQ(calls, (Calls{"b:3", "a:3", "c:3"}));
}

TEST_F(GameEventTest, RemovedHandlersStopAndTheLastRemovalEmptiesIt) {
  event.Add(&a, &Listener::OnValue);
  event.Add(&b, &Listener::OnValue);
  event.Remove(&a, &Listener::OnValue);
  event.Remove(&c, &Listener::OnValue);  // never subscribed: nothing happens
  GameEventTestAccess::Raise(event, 1);
  EXPECT_EQ(calls, (Calls{"b:1"}));
  event.Remove(&b, &Listener::OnValue);
  EXPECT_FALSE(event.HasSubscribers());
}

// Changes of the list from inside a dispatch, each as the handler of "a" (first of a, b, c).
struct DispatchChange {
  // Describes the case and also becomes the test's name, so it must stay unique once its
  // punctuation is replaced.
  const char* what;
  std::function<void(GameEventTest&)> action;
  // Expected log of the raise with value 1, during which the action runs; second_raise is the log
  // for value 2, when the list is left alone.
  Calls first_raise;
  Calls second_raise;
};

class DispatchChangeTest : public GameEventTest,
                           public ::testing::WithParamInterface<DispatchChange> {};

TEST_P(DispatchChangeTest, FollowsTheDispatchRules) {
  event.Add(&a, &Listener::OnValue);
  event.Add(&b, &Listener::OnValue);
  event.Add(&c, &Listener::OnValue);
  // Limits the action to the first raise. If it ran again, the case that re-adds b would take b
  // out of the second dispatch too, and "b:2" would be missing.
  bool once = true;
  a.action = [&] {
    if (once) GetParam().action(*this);
    once = false;
  };
  GameEventTestAccess::Raise(event, 1);
  EXPECT_EQ(calls, GetParam().first_raise);
  calls.clear();
  GameEventTestAccess::Raise(event, 2);
  EXPECT_EQ(calls, GetParam().second_raise);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchChangeTest,
    ::testing::Values(
        DispatchChange{"removes itself",
                       [](GameEventTest& t) { t.event.Remove(&t.a, &Listener::OnValue); },
                       {"a:1", "b:1", "c:1"},
                       {"b:2", "c:2"}},
        DispatchChange{"removes a later handler",
                       [](GameEventTest& t) { t.event.Remove(&t.c, &Listener::OnValue); },
                       {"a:1", "b:1"},
                       {"a:2", "b:2"}},
        DispatchChange{"re-subscribes a handler already there, which is refused",
                       [](GameEventTest& t) { t.event.Add(&t.b, &Listener::OnValue); },
                       {"a:1", "b:1", "c:1"},
                       {"a:2", "b:2", "c:2"}},
        DispatchChange{"removes and re-adds a later handler, which moves to the end",
                       [](GameEventTest& t) {
                         // The re-added b counts as a new subscription made during the dispatch,
                         // so it misses the current raise although its old entry had not been
                         // reached yet. In the next raise it runs after c.
                         t.event.Remove(&t.b, &Listener::OnValue);
                         t.event.Add(&t.b, &Listener::OnValue);
                       },
                       {"a:1", "c:1"},
                       {"a:2", "c:2", "b:2"}},
        DispatchChange{"clears the event", [](GameEventTest& t) { t.event.Clear(); }, {"a:1"}, {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameterised name, so spaces
      // and commas become underscores. The cast matters because isalnum is undefined for negative
      // char values.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(GameEventTest, AHandlerAddedDuringADispatchRunsOnlyFromTheNextRaise) {
  Listener late("late", calls);
  event.Add(&a, &Listener::OnValue);
  a.action = [&] { event.Add(&late, &Listener::OnValue); };
  GameEventTestAccess::Raise(event, 1);
  EXPECT_EQ(calls, (Calls{"a:1"}));
  // Without this the second raise would try to subscribe late once more.
  a.action = nullptr;
  calls.clear();
  GameEventTestAccess::Raise(event, 2);
  EXPECT_EQ(calls, (Calls{"a:2", "late:2"}));
}

TEST_F(GameEventTest, AReentrantRaiseIsANextRaise) {
  Listener late("late", calls);
  event.Add(&a, &Listener::OnValue);
  event.Add(&b, &Listener::OnValue);
  int depth = 0;
  a.action = [&] {
    // The outer call sees 0 and goes on; the call from the inner raise sees 1 and returns. Without
    // this guard the handler would raise the event without end.
    if (depth++ > 0) return;
    event.Add(&late, &Listener::OnValue);
    event.Remove(&b, &Listener::OnValue);
    GameEventTestAccess::Raise(event, 9);
  };
  GameEventTestAccess::Raise(event, 1);
  // The inner raise sees the list as changed so far: the new handler runs, the removed does not;
  // the outer raise then carries on without the removed handler and without the new one.
  EXPECT_EQ(calls, (Calls{"a:1", "a:9", "late:9"}));
  calls.clear();
  a.action = nullptr;
  GameEventTestAccess::Raise(event, 2);
  EXPECT_EQ(calls, (Calls{"a:2", "late:2"}));
}

TEST_F(GameEventTest, ADestroyedSubscriberIsSkippedAndItsAddressCanSubscribeAgain) {
  // The optional keeps its storage in place, so reset ends the listener's life at a chosen moment
  // and emplace builds the next one at the same address.
  std::optional<Listener> slot(std::in_place, "gone", calls);
  event.Add(&*slot, &Listener::OnValue);
  event.Add(&a, &Listener::OnValue);
  slot.reset();
  GameEventTestAccess::Raise(event, 1);
  EXPECT_EQ(calls, (Calls{"a:1"}));

  // A subscriber forgets to unsubscribe; a new one is built at the same address before the next
  // raise. It is a different handler and must not be taken for a second subscription.
  slot.emplace("forgetful", calls);
  event.Add(&*slot, &Listener::OnValue);
  slot.reset();
  ScopedLogCapture log;
  slot.emplace("reborn", calls);
  // Address and method both equal those of the dead subscription. A comparison of these alone
  // would refuse the new listener and "reborn" would never be called.
  event.Add(&*slot, &Listener::OnValue);
  EXPECT_FALSE(log.sink().Contains("subscribed twice"));
  calls.clear();
  GameEventTestAccess::Raise(event, 2);
  EXPECT_EQ(calls, (Calls{"a:2", "reborn:2"}));
  event.Remove(&*slot, &Listener::OnValue);
  event.Remove(&a, &Listener::OnValue);
  EXPECT_FALSE(event.HasSubscribers());
}

TEST_F(GameEventTest, OnlyDeadSubscribersLeftMeansNoSubscribers) {
  std::optional<Listener> gone(std::in_place, "gone", calls);
  event.Add(&*gone, &Listener::OnValue);
  gone.reset();
  // Nothing is raised or removed after the listener dies, so the query itself has to leave dead
  // entries out.
  EXPECT_FALSE(event.HasSubscribers());
}

TEST_F(GameEventTest, SubscribingTwiceIsLoggedAndCallsOnce) {
  ScopedLogCapture log;
  event.Add(&a, &Listener::OnValue);
  event.Add(&a, &Listener::OnValue);
  EXPECT_TRUE(log.sink().Contains("Publisher._OnValue: handler subscribed twice"));
  GameEventTestAccess::Raise(event, 5);
  EXPECT_EQ(calls, (Calls{"a:5"}));
  // One removal is enough, since the second Add left no second entry behind.
  event.Remove(&a, &Listener::OnValue);
  EXPECT_FALSE(event.HasSubscribers());
}

void CountCall(float) {}
int g_plain_calls = 0;  // a free function's only way to be observed
void PlainCall(float) {
  ++g_plain_calls;
}

TEST(GameEventFunctions, FunctionsAndUntrackedObjectsSubscribeByIdentity) {
  GameEvent<Publisher, float> event;
  PlainListener p1, p2;
  event.Add(&p1, &PlainListener::OnValue);
  // Same method on another object: the object is part of a handler's identity, which is why
  // removing p1 further down leaves p2 subscribed and its count reaches 2.
  event.Add(&p2, &PlainListener::OnValue);
  event.Add(&PlainCall);
  event.Add(&CountCall);
  event.Remove(&CountCall);
  GameEventTestAccess::Raise(event, 0);
  EXPECT_EQ(p1.count, 1);
  EXPECT_EQ(p2.count, 1);
  EXPECT_EQ(g_plain_calls, 1);
  event.Remove(&p1, &PlainListener::OnValue);
  event.Remove(&PlainCall);
  GameEventTestAccess::Raise(event, 0);
  EXPECT_EQ(p1.count, 1);
  EXPECT_EQ(p2.count, 2);
  EXPECT_EQ(g_plain_calls, 1);
}

TEST(GameEventArguments, PassesEveryArgumentToEveryHandler) {
  GameEvent<Publisher, int, bool> event;
  std::vector<std::pair<int, bool>> seen;
  struct Sink : Tracked {
    std::vector<std::pair<int, bool>>* seen;
    void On(int i, bool b) { seen->emplace_back(i, b); }
  } sink;
  // Must be set before the first raise, because On writes through this pointer and it has no
  // default value.
  sink.seen = &seen;
  event.Add(&sink, &Sink::On);
  GameEventTestAccess::Raise(event, 1, true);
  GameEventTestAccess::Raise(event, 0, false);
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {0, false}}));
}

}  // namespace
}  // namespace rl
