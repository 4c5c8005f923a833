#pragma once
// Game time. Inside a fixed step deltaTime() reads the fixed step, as the behaviours expect.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace rl {

// The one clock that timers and the tamper-resistant clock read, from any thread: the engine's
// unscaled time in seconds. A windowed run advances it by real frame time, so it follows the
// wall clock; an accelerated headless run advances it by simulated frame time, so a race of 75
// game seconds counts 75 however fast it ran.
//
// Threads that wait on this clock (the periodic timers) register a wake-up with Watch; a source
// calls NotifyAdvanced after each step of Now(). A wake-up runs on the advancing thread under an
// internal lock: it must only set a flag and notify, and must not call Watch or Unwatch. Unwatch
// returns once no call of that wake-up is running. Waiters on a source that never notifies poll.
class TimeSource {
 public:
  using WatchId = uint64_t;
  virtual ~TimeSource() = default;
  virtual double Now() const = 0;
  WatchId Watch(std::function<void()> wake) const;
  void Unwatch(WatchId id) const;

 protected:
  void NotifyAdvanced() const;

 private:
  mutable std::mutex watch_mutex_;
  mutable std::vector<std::pair<WatchId, std::function<void()>>> watchers_;
  mutable WatchId next_watch_id_ = 1;
};

class EngineTimeSource final : public TimeSource {
 public:
  double Now() const override { return seconds_.load(std::memory_order_acquire); }
  void Advance(double seconds) {
    seconds_.store(seconds_.load(std::memory_order_relaxed) + seconds, std::memory_order_release);
    NotifyAdvanced();
  }
  // Puts the clock at `seconds` (a replay starting where its recording did); no waiter is woken.
  void Set(double seconds) { seconds_.store(seconds, std::memory_order_release); }

 private:
  std::atomic<double> seconds_{0.0};
};

struct TimeState {
  float fixed_delta = 0.02f;
  float maximum_delta = 1.0f / 3.0f;  // frame time above this is clipped: a stall slows the game
  int max_fixed_steps = 8;
  float time_scale = 1.0f;
  float delta = 0.0f;  // clipped, scaled, and less any backlog dropped past max_fixed_steps
  float unscaled_delta = 0.0f;
  double time = 0.0;  // scaled game time at the start of this frame's Update
  double fixed_time = 0.0;
  double unscaled_time = 0.0;
  int64_t frame_count = 0;
  bool in_fixed_step = false;
};

// The clocks between two frames: what the next frame adds to, and the fixed-step time still
// owed. A replay of a run recorded from a scene's start puts them back where that scene found
// them, so every behaviour reads the same times as in the recorded run.
struct EngineClock {
  std::int64_t frame_count = 0;
  double time = 0, fixed_time = 0, unscaled_time = 0;
  double source_time = 0;  // the time source's seconds (timers)
  double backlog = 0;      // fixed-step time not yet stepped
  float delta = 0, unscaled_delta = 0, time_scale = 1;
};

// Static access to the current engine's clock.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float seconds);
  static float timeScale();
  static void set_timeScale(float scale);
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static float fixedTime();
  static int64_t frameCount();
  static float realtimeSinceStartup();
  static float maximumDeltaTime();
};

}  // namespace rl
