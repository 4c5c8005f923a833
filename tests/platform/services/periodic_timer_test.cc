/*
 * Checks a periodic timer that measures its interval in the seconds of a TimeSource instead of
 * real time. Each test moves a source by hand, by setting a SilentSource or by running engine
 * frames, then compares the ticks its handler gathered with the number that fell due. Ticks arrive
 * on a thread other than the test's, so a test calls Flush or Stop, or waits, before it reads the
 * count. Whatever a handler touches is declared ahead of the timer and so is destroyed after it.
 */
#include "platform/services/periodic_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"

namespace rl {
namespace {

using namespace std::chrono_literals;

// Counts ticks and remembers where each one ran and when it fell due.
struct TickLog {
  std::atomic<int> count{0};
  // Stays false unless a tick runs on the thread that built the log, whose id is kept in main.
  std::atomic<bool> on_main{false};
  std::mutex mutex;
  std::vector<double> signal_times;
  std::thread::id main = std::this_thread::get_id();

  PeriodicTimer::Handler Handler() {
    // The handler holds a plain this pointer, so the log must stay where it is and outlive the
    // timer.
    return [this](const TimerElapsedEventArgs& e) {
      if (std::this_thread::get_id() == main) on_main = true;
      {
        std::lock_guard lock(mutex);
        signal_times.push_back(e.signal_time);
      }
      // Raised last, so whoever sees the new count can also find the matching signal time.
      ++count;
    };
  }
};

// A source that never says it moved: the timer only notices by looking (every 50 ms).
class SilentSource final : public TimeSource {
 public:
  double Now() const override { return seconds.load(); }
  std::atomic<double> seconds{0};
};

struct AdvanceCase {
  const char* name;
  int steps;
  double step_seconds;
  int expected_ticks;
};

class PeriodicTimerAdvanceTest : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(PeriodicTimerAdvanceTest, TickCountFollowsTheSourceNotTheWallClock) {
  const AdvanceCase& c = GetParam();
  EngineTimeSource source;
  TickLog log;
  PeriodicTimer timer(source, 1000, true, log.Handler());
  timer.Start();
  for (int i = 0; i < c.steps; ++i) source.Advance(c.step_seconds);
  // Without this the count could be read while ticks are still being handed out.
  timer.Flush();
  EXPECT_EQ(log.count, c.expected_ticks);
  EXPECT_FALSE(log.on_main);
  std::lock_guard lock(log.mutex);
  // A tick carries the moment it fell due, not when it was delivered: one jump of 10 s still gives
  // 1, 2 and so on up to 10.
  for (size_t i = 0; i < log.signal_times.size(); ++i)
    EXPECT_DOUBLE_EQ(log.signal_times[i], static_cast<double>(i + 1));
}

// 0.25 is exact in binary, so forty steps reach exactly 10 and the tenth tick is due. At 2.999 s
// the third tick is 1 ms away, and three steps of 0.3 stay below the first interval.
INSTANTIATE_TEST_SUITE_P(Steps, PeriodicTimerAdvanceTest,
                         ::testing::Values(AdvanceCase{"ten_single_seconds", 10, 1.0, 10},
                                           AdvanceCase{"one_jump_of_ten_seconds", 1, 10.0, 10},
                                           AdvanceCase{"quarter_seconds", 40, 0.25, 10},
                                           AdvanceCase{"just_short_of_the_third_tick", 1, 2.999, 2},
                                           AdvanceCase{"nothing_before_the_first_interval", 3, 0.3,
                                                       0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeriodicTimerTest, StopDeliversWhatIsDueAndThenNothingMore) {
  SilentSource source;  // the worker has most likely not looked yet when Stop comes
  TickLog log;
  PeriodicTimer timer(source, 1000, true, log.Handler());
  timer.Start();
  EXPECT_TRUE(timer.enabled());
  source.seconds = 3.5;
  timer.Stop();  // no Flush: Stop itself hands out the three due ticks
  EXPECT_FALSE(timer.enabled());
  EXPECT_EQ(log.count, 3);
  source.seconds = 13.5;
  std::this_thread::sleep_for(100ms);  // a stray worker would have ticked by now
  EXPECT_EQ(log.count, 3);
}

TEST(PeriodicTimerTest, RestartBeginsAFreshIntervalAndDropsThePartialOne) {
  EngineTimeSource source;
  TickLog log;
  PeriodicTimer timer(source, 1000, true, log.Handler());
  timer.Start();
  source.Advance(1.5);
  timer.Stop();
  EXPECT_EQ(log.count, 1);
  source.Advance(20.0);  // paused: counts nothing
  timer.Start();
  // Had the half second before the pause been kept, 0.5 + 0.9 would pass one interval and tick
  // here.
  source.Advance(0.9);
  timer.Flush();
  EXPECT_EQ(log.count, 1);
  source.Advance(0.1);
  timer.Flush();
  EXPECT_EQ(log.count, 2);
  timer.Start();  // already running: keeps its count
  source.Advance(1.0);
  timer.Flush();
  EXPECT_EQ(log.count, 3);
}

TEST(PeriodicTimerTest, OneShotTicksOnceAndDisablesItself) {
  EngineTimeSource source;
  TickLog log;
  PeriodicTimer timer(source, 500, false, log.Handler());
  timer.Start();
  // Ten intervals of 500 ms go by at once, but with repeating off only the first may tick.
  source.Advance(5.0);
  timer.Flush();
  EXPECT_EQ(log.count, 1);
  EXPECT_FALSE(timer.enabled());
  timer.Start();  // restartable after it ended itself
  source.Advance(0.5);
  timer.Stop();
  EXPECT_EQ(log.count, 2);
}

TEST(PeriodicTimerTest, HandlerMayStopItsOwnTimer) {
  EngineTimeSource source;
  std::atomic<int> count{0};
  PeriodicTimer* self = nullptr;
  PeriodicTimer timer(source, 1000, true, [&](const TimerElapsedEventArgs&) {
    // Five ticks are due and the second one stops the timer, so the other three are dropped. Stop
    // must not wait for the running handler here, since that handler is its caller.
    if (++count == 2) self->Stop();
  });
  // Set before Start, so no tick can find the pointer null.
  self = &timer;
  timer.Start();
  source.Advance(5.0);
  timer.Flush();
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(timer.enabled());
}

TEST(PeriodicTimerTest, ChangingTheIntervalWhileRunningRestartsTheCount) {
  EngineTimeSource source;
  TickLog log;
  PeriodicTimer timer(source, 1000, true, log.Handler());
  timer.Start();
  source.Advance(1.5);
  // The first 1.5 s gave one tick. The half second left over is dropped, so the next 1.0 s holds
  // four intervals of 250 ms; carrying it over would give six.
  timer.set_interval(250);
  source.Advance(1.0);
  timer.Stop();
  EXPECT_EQ(log.count, 1 + 4);
}

TEST(PeriodicTimerTest, EngineRunCountsGameSecondsHoweverFastItPlayed) {
  Engine engine;
  TickLog log;
  PeriodicTimer timer(engine.time_source(), 1000, true, log.Handler());
  // These frames run before Start and must not count.
  engine.RunFrames(10, 1.0f / 64);
  timer.Start();
  engine.RunFrames(75 * 64, 1.0f / 64);  // 75 game seconds, played far faster than real time
  timer.Stop();
  EXPECT_EQ(log.count, 75);
}

TEST(PeriodicTimerTest, SourceThatNeverNotifiesIsPolled) {
  SilentSource source;
  TickLog log;
  PeriodicTimer timer(source, 1000, true, log.Handler());
  timer.Start();
  source.seconds = 4.0;
  // Bounds the wait, so a timer that never polls fails the check below instead of hanging the run.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (log.count < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(log.count, 4);
}

TEST(PeriodicTimerTest, DestroyingARunningTimerEndsItsTicks) {
  EngineTimeSource source;
  std::atomic<int> count{0};
  {
    PeriodicTimer timer(source, 250, true, [&](const TimerElapsedEventArgs&) { ++count; });
    timer.Start();
    source.Advance(1.0);
    timer.Flush();
    EXPECT_EQ(count, 4);
  }
  const int after = count;
  source.Advance(1.0);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(count, after);
}

}  // namespace
}  // namespace rl
