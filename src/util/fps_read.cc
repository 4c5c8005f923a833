/*
 * Collects unscaled frame times and, each time the interval runs out, turns them into three
 * figures for the label. Two stores work side by side: the interval sums, cleared after each
 * readout, give the means, while the ring of recent frames carries over and feeds the 1 % figure.
 */
#include "util/fps_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/time.h"
#include "platform/ui/localization.h"

namespace rl {
namespace {

// Replaces only the first mark; a text without it comes back unchanged.
std::string Replace(std::string text, const char* mark, const std::string& with) {
  if (const size_t at = text.find(mark); at != std::string::npos)
    text.replace(at, std::char_traits<char>::length(mark), with);
  return text;
}

std::string Fixed1(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}

}  // namespace

std::string FpsRead::Format(float fps, float frame_ms, float worst_ms) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%02ld", std::lround(fps));
  std::string text = Localization::Get("FPS_READOUT");
  text = Replace(std::move(text), "{0}", rate);
  text = Replace(std::move(text), "{1}", Fixed1(frame_ms));
  return Replace(std::move(text), "{2}", Fixed1(worst_ms));
}

void FpsRead::Start() {
  Application::set_targetFrameRate(60);
  timeleft = updateInterval;
}

void FpsRead::Update() {
  // Real time: the scaled frame time is 0 while the game is paused.
  const float dt = Time::unscaledDeltaTime();
  // A zero time would divide by zero below.
  if (dt <= 0) return;
  timeleft -= dt;
  accum += 1.0f / dt;
  ++frames;
  interval_seconds_ += dt;
  history_[recorded_++ % kHistory] = dt;
  if (timeleft > 0) return;
  // Mean of the per-frame rates, not frames over time: frames of 10 and 30 ms give 66.7 here
  // beside a mean time of 20 ms.
  fps_ = accum / static_cast<float>(frames);
  frame_ms_ = 1000.0f * interval_seconds_ / static_cast<float>(frames);
  worst_ms_ = 1000.0f * WorstOnePercent();
  if (UILabel* label = fpsLabel.get()) label->text = Format(fps_, frame_ms_, worst_ms_);
  accum = 0;
  frames = 0;
  interval_seconds_ = 0;
  timeleft = updateInterval;
}

float FpsRead::WorstOnePercent() const {
  const size_t count = std::min(recorded_, kHistory);
  std::vector<float> sorted(history_.begin(), history_.begin() + static_cast<long>(count));
  // The slowest 1 % (at least one frame) lie above this one.
  const size_t slow = std::max<size_t>(1, count / 100);
  // Needs at least one recorded frame, or the index would wrap. With 1000 frames slow is 10, and
  // index 990 holds the tenth-longest time.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(count - slow), sorted.end());
  return sorted[count - slow];
}

}  // namespace rl
