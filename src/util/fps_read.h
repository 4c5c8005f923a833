#pragma once
// The frame-rate readout. When it starts it sets the application's frame-rate target to 60;
// then every updateInterval seconds fpsLabel shows the mean frame rate of that interval
// (rounded, at least two digits: "08"), the mean frame time in milliseconds, and the 1 % worst
// frame time: the frame time that only 1 % of the last kHistory frames exceeded. The text is
// the localised "FPS_READOUT" with {0}, {1}, {2} for the three. Rates are of real (unscaled)
// time, so a paused game (time scale 0) still reads its real frame rate.

#include <array>
#include <cstddef>
#include <string>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class FpsRead : public Behaviour {
 public:
  RL_COMPONENT(FpsRead)

  static constexpr size_t kHistory = 1000;  // frames behind the 1 % figure

  Handle<UILabel> fpsLabel;
  float updateInterval = 0.5f;  // s
  float accum = 0;              // sum of this interval's per-frame rates
  int frames = 0;               // frames in this interval
  float timeleft = 0;           // s left of this interval

  // The three figures as last shown.
  float fps() const { return fps_; }
  float frameMilliseconds() const { return frame_ms_; }
  float worstOnePercentMilliseconds() const { return worst_ms_; }
  // The readout's text for the three figures.
  static std::string Format(float fps, float frame_ms, float worst_ms);

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<FpsRead>& t) {
    t.Field("fpsLabel", &FpsRead::fpsLabel)
        .Field("updateInterval", &FpsRead::updateInterval, "s")
        .Field("accum", &FpsRead::accum)
        .Field("frames", &FpsRead::frames)
        .Field("timeleft", &FpsRead::timeleft, "s");
  }

 private:
  float WorstOnePercent() const;

  std::array<float, kHistory> history_{};  // seconds, a ring
  size_t recorded_ = 0;                    // frames ever recorded
  float interval_seconds_ = 0;
  float fps_ = 0, frame_ms_ = 0, worst_ms_ = 0;
};

}  // namespace rl
