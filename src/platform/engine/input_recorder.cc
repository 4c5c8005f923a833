/*
 * Adds one frame to a recording at each BeforeFixedSteps call, from the engine's input, time and
 * application state. The constructor fills the header and seeds the screen size and pause state it
 * last saw. Later frames are compared with those, so a frame stores a size or pause state only
 * when it differs from the last one seen.
 */
#include "platform/engine/input_recorder.h"

#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {

InputRecorder::InputRecorder(Engine& engine, std::string scene)
    : engine_(engine),
      screen_width_(engine.application().screen_width),
      screen_height_(engine.application().screen_height),
      paused_(engine.application().paused) {
  recording_.game_version = Application::version();
  recording_.scene = std::move(scene);
  recording_.scene_digest =
      InputRecording::SceneDigest(engine.settings().content_dir, recording_.scene);
  recording_.platform = engine.application().platform;
  recording_.fixed_step = engine.time().fixed_delta;
  recording_.screen_width = screen_width_;
  recording_.screen_height = screen_height_;
}

void InputRecorder::BeforeFixedSteps() {
  if (full_) return;
  const std::vector<InputEvent>& events = engine_.input().frame_events();
  // Tested before the frame is added, so a frame whose events would pass the cap is left out
  // whole. Filling the event cap exactly is allowed.
  if (recording_.frames.size() >= InputRecording::kMaxFrames ||
      events_ + events.size() > InputRecording::kMaxEvents) {
    full_ = true;
    Log::Warning("Input recording full after " + std::to_string(recording_.frames.size()) +
                 " frames; the rest of the run is not recorded");
    return;
  }
  RecordedFrame& frame = recording_.frames.emplace_back();
  frame.delta = engine_.time().unscaled_delta;
  const ApplicationState& app = engine_.application();
  if (app.screen_width != screen_width_ || app.screen_height != screen_height_) {
    screen_width_ = app.screen_width;
    screen_height_ = app.screen_height;
    frame.screen = RecordedFrame::ScreenSize{screen_width_, screen_height_};
  }
  if (app.paused != paused_) frame.paused = paused_ = app.paused;
  frame.events = events;
  events_ += events.size();
}

}  // namespace rl
