#pragma once
// A repeating (or one-shot) timer whose elapsed handler runs on the timer's own worker thread.
//
// Time comes from a TimeSource, normally the engine's (Engine::time_source()): real time in a
// windowed run, game time in an accelerated headless run. The worker sleeps until the source
// notifies an advance (or, for a source that never notifies, polls every 50 ms of real time) and
// then delivers every tick that has fallen due, catching up if the source jumped: a source that
// advances 10 s in one step at a 1000 ms interval gives 10 ticks. Tick k falls due at
// start + k * interval, measured from the source's reading at Start(), so ticks do not drift.
//
// Threads:
// - Start, Stop, set_interval, set_auto_reset, Flush and destruction belong to the owning thread
//   (the main thread). enabled() and interval() may be read from any thread.
// - The handler runs on the worker, one call at a time, never on the owning thread. It must keep
//   to atomics or a queue the main thread drains; it must not destroy the timer or call Flush.
//   It may call Stop(), which then returns at once without waiting for itself.
// - Once Stop() returns, or the destructor has run, the handler is never called again.
//
// Stop() first delivers every tick already due at the source's current reading, so the number of
// ticks between Start() and Stop() is exactly floor(elapsed / interval) however the worker was
// scheduled. The destructor drops such ticks instead: by then the handler's owner may be half
// torn down. A Start() after Stop() begins a fresh interval; the partial one before is lost.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/engine/time.h"

namespace rl {

struct TimerElapsedEventArgs {
  double signal_time = 0;  // source seconds at which this tick fell due
  int64_t tick = 0;        // 1 for the first tick after Start(), then 2, 3, ...
};

class PeriodicTimer {
 public:
  using Handler = std::function<void(const TimerElapsedEventArgs&)>;

  // interval_ms must be positive and finite; anything else asserts in debug builds and reads as
  // 1 ms in release. The source must outlive the timer. Created stopped.
  PeriodicTimer(const TimeSource& source, double interval_ms, bool auto_reset, Handler handler);
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // Starts counting from the source's current reading; a no-op while already running.
  void Start();
  // Delivers the ticks already due, then stops and joins the worker; a no-op while stopped.
  void Stop();
  bool enabled() const { return enabled_.load(std::memory_order_acquire); }
  void set_enabled(bool enabled) { enabled ? Start() : Stop(); }

  double interval() const { return interval_ms_.load(std::memory_order_relaxed); }
  // A running timer restarts its count from now, so a new interval takes effect at once.
  void set_interval(double interval_ms);
  // false: one tick, then the timer disables itself. Takes effect at the next Start().
  bool auto_reset() const { return auto_reset_; }
  void set_auto_reset(bool auto_reset) { auto_reset_ = auto_reset; }

  // Blocks until every tick due at the source's current reading has been delivered. For tests
  // and deterministic headless checks; a no-op while stopped.
  void Flush();

 private:
  void Run(double start, double interval_s, bool auto_reset);
  // Ends and joins the worker; deliver_due: hand out the ticks already due first. From the
  // handler itself it only asks the worker to end after the handler returns.
  void Halt(bool deliver_due);
  bool OnWorker() const { return std::this_thread::get_id() == worker_.get_id(); }

  const TimeSource& source_;
  Handler handler_;
  std::atomic<double> interval_ms_;
  bool auto_reset_;
  std::atomic<bool> enabled_{false};

  std::mutex mutex_;
  std::condition_variable wake_;  // worker waits here: advances, stop, flush requests
  std::condition_variable flushed_;
  uint64_t advances_ = 0;
  bool stop_ = false;
  bool deliver_due_on_stop_ = true;
  bool worker_done_ = true;
  uint64_t flush_requested_ = 0;
  uint64_t flush_done_ = 0;

  std::thread worker_;
  TimeSource::WatchId watch_ = 0;
};

}  // namespace rl
