/*
 * Runs a worker thread that compares a time source with a series of due times and calls the
 * handler for each one passed. Start records the starting time, registers a watch that wakes the
 * worker on every advance, and launches Run. Stop, the destructor and set_interval all end the
 * worker through Halt, which decides whether ticks already due still go out. The mutex guards the
 * flags and counters the two threads exchange, and is released while the handler runs.
 */
#include "platform/services/periodic_timer.h"

#include <cassert>
#include <chrono>
#include <cmath>
#include <utility>

namespace rl {
namespace {

// How long the worker sleeps between looks at a source that never notifies its advances.
constexpr std::chrono::milliseconds kPollPeriod{50};

double ValidInterval(double interval_ms) {
  const bool valid = std::isfinite(interval_ms) && interval_ms > 0;
  assert(valid && "PeriodicTimer interval must be positive and finite");
  return valid ? interval_ms : 1.0;
}

}  // namespace

PeriodicTimer::PeriodicTimer(const TimeSource& source, double interval_ms, bool auto_reset,
                             Handler handler)
    : source_(source),
      handler_(std::move(handler)),
      interval_ms_(ValidInterval(interval_ms)),
      auto_reset_(auto_reset) {}

PeriodicTimer::~PeriodicTimer() {
  assert(!OnWorker() && "a PeriodicTimer must not be destroyed by its own handler");
  Halt(false);
}

void PeriodicTimer::Start() {
  if (enabled()) return;
  assert(!OnWorker() && "PeriodicTimer::Start belongs to the owning thread");
  if (OnWorker()) return;
  Halt(false);  // a one-shot that ended itself, or a worker stopped from its handler
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
    deliver_due_on_stop_ = true;
    worker_done_ = false;
  }
  const double interval_s = interval() / 1000.0;
  const double start = source_.Now();
  watch_ = source_.Watch([this] {
    {
      std::lock_guard lock(mutex_);
      ++advances_;
    }
    wake_.notify_one();
  });
  // Set before the thread exists: a one-shot may tick at once and clear the flag, and a later
  // store here would undo that.
  enabled_.store(true, std::memory_order_release);
  worker_ = std::thread(&PeriodicTimer::Run, this, start, interval_s, auto_reset_);
}

void PeriodicTimer::Stop() {
  Halt(true);
}

void PeriodicTimer::Halt(bool deliver_due) {
  if (!worker_.joinable()) {
    enabled_.store(false, std::memory_order_release);
    return;
  }
  // A thread cannot join itself, so the join and the Unwatch are left to a later Halt on the
  // owning thread.
  if (OnWorker()) {
    std::lock_guard lock(mutex_);
    stop_ = true;
    deliver_due_on_stop_ = false;
    enabled_.store(false, std::memory_order_release);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    deliver_due_on_stop_ = deliver_due && !worker_done_;
  }
  wake_.notify_one();
  worker_.join();
  source_.Unwatch(watch_);
  watch_ = 0;
  enabled_.store(false, std::memory_order_release);
}

void PeriodicTimer::set_interval(double interval_ms) {
  interval_ms_.store(ValidInterval(interval_ms), std::memory_order_relaxed);
  if (enabled() && !OnWorker()) {
    // Ticks due under the old interval go out first. Changing 1000 ms to 250 ms at 2.4 s delivers
    // ticks 1 and 2, then counts afresh towards 2.65 s.
    Halt(true);
    Start();
  }
}

void PeriodicTimer::Flush() {
  assert(!OnWorker() && "PeriodicTimer::Flush from its own handler would wait forever");
  if (OnWorker() || !worker_.joinable()) return;
  std::unique_lock lock(mutex_);
  if (worker_done_) return;
  const uint64_t request = ++flush_requested_;
  wake_.notify_one();
  flushed_.wait(lock, [&] { return flush_done_ >= request || worker_done_; });
}

void PeriodicTimer::Run(double start, double interval_s, bool auto_reset) {
  uint64_t seen_advances = 0;
  bool first = true;
  int64_t ticks = 0;
  bool finished = false;
  while (!finished) {
    uint64_t flush_request = 0;
    bool stopping = false;
    {
      std::unique_lock lock(mutex_);
      const auto woken = [&] {
        return stop_ || advances_ != seen_advances || flush_requested_ != flush_done_;
      };
      // The first pass skips the wait, so even a Stop right after Start gets one reading of the
      // source.
      if (!first) wake_.wait_for(lock, kPollPeriod, woken);
      first = false;
      seen_advances = advances_;
      flush_request = flush_requested_;
      stopping = stop_;
      if (stopping && !deliver_due_on_stop_) break;
    }
    // Read after the flags: an owner blocked in Stop or Flush cannot move the source meanwhile,
    // so everything due at its reading goes out.
    const double now = source_.Now();
    while (true) {
      // Multiplied from start rather than summed, so rounding errors do not pile up. With start
      // 10, interval 0.5 and now 11.2, the ticks at 10.5 and 11.0 go out and 11.5 ends the loop.
      const double due = start + static_cast<double>(ticks + 1) * interval_s;
      if (now < due) break;
      {
        std::lock_guard lock(mutex_);
        // Checked again before each tick, since the handler may have called Stop or the destructor
        // may have begun during a long catch-up.
        if (stop_ && !deliver_due_on_stop_) break;
      }
      ++ticks;
      handler_(TimerElapsedEventArgs{due, ticks});
      if (!auto_reset) {
        finished = true;
        enabled_.store(false, std::memory_order_release);
        break;
      }
    }
    {
      std::lock_guard lock(mutex_);
      // Stores the number copied before the source was read. A Flush arriving later has a higher
      // number, so it stays unanswered and wakes the next pass.
      flush_done_ = flush_request;
    }
    flushed_.notify_all();
    if (stopping) break;
  }
  {
    std::lock_guard lock(mutex_);
    worker_done_ = true;
  }
  flushed_.notify_all();
}

}  // namespace rl
