/*
 * Answers clock queries from the current engine's TimeState, looked up afresh on each call, and
 * keeps the list of wake-ups that a TimeSource runs when it advances. Inside a fixed step, the
 * delta and time readers switch to the fixed-step values.
 */
#include "platform/engine/time.h"

#include "platform/engine/engine.h"

namespace rl {
namespace {
TimeState& State() {
  static TimeState fallback;  // read before any engine exists: a stopped clock
  Engine* e = Engine::Current();
  return e ? e->time() : fallback;
}
}  // namespace

TimeSource::WatchId TimeSource::Watch(std::function<void()> wake) const {
  std::lock_guard lock(watch_mutex_);
  const WatchId id = next_watch_id_++;
  watchers_.emplace_back(id, std::move(wake));
  return id;
}

void TimeSource::Unwatch(WatchId id) const {
  std::lock_guard lock(watch_mutex_);
  std::erase_if(watchers_, [id](const auto& w) { return w.first == id; });
}

void TimeSource::NotifyAdvanced() const {
  std::lock_guard lock(watch_mutex_);
  // Holding the lock through the calls is what makes Unwatch wait for a running wake-up.
  for (const auto& w : watchers_) w.second();
}

float Time::deltaTime() {
  const TimeState& t = State();
  return t.in_fixed_step ? t.fixed_delta : t.delta;
}
float Time::unscaledDeltaTime() {
  return State().unscaled_delta;
}
float Time::fixedDeltaTime() {
  return State().fixed_delta;
}
void Time::set_fixedDeltaTime(float seconds) {
  // Zero or a negative step is ignored and the old one stays.
  if (seconds > 0) State().fixed_delta = seconds;
}
float Time::timeScale() {
  return State().time_scale;
}
void Time::set_timeScale(float scale) {
  State().time_scale = scale < 0 ? 0 : scale;
}
float Time::time() {
  const TimeState& t = State();
  // Float precision shrinks as time grows: near 100000 s neighbouring values are 1/128 s apart, so
  // long runs need timeAsDouble.
  return static_cast<float>(t.in_fixed_step ? t.fixed_time : t.time);
}
double Time::timeAsDouble() {
  const TimeState& t = State();
  return t.in_fixed_step ? t.fixed_time : t.time;
}
float Time::unscaledTime() {
  return static_cast<float>(State().unscaled_time);
}
float Time::fixedTime() {
  return static_cast<float>(State().fixed_time);
}
int64_t Time::frameCount() {
  return State().frame_count;
}
float Time::realtimeSinceStartup() {
  return static_cast<float>(State().unscaled_time);
}
float Time::maximumDeltaTime() {
  return State().maximum_delta;
}

}  // namespace rl
