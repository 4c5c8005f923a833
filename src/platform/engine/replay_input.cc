/*
 * Feeds recorded frames to the engine, one per poll, with next_ as the index of the frame still to
 * come.
 */
#include "platform/engine/replay_input.h"

#include "platform/engine/engine.h"

namespace rl {

ReplayInput::ReplayInput(Engine& engine, InputRecording recording)
    : engine_(engine), recording_(std::move(recording)) {}

float ReplayInput::next_delta() const {
  return done() ? 1.0f / 60.0f : recording_.frames[next_].delta;
}

void ReplayInput::Poll(std::vector<InputEvent>& out) {
  if (done()) return;
  // next_ moves on here, so next_delta() gives this frame's delta only when read before the poll.
  const RecordedFrame& frame = recording_.frames[next_++];
  ApplicationState& app = engine_.application();
  if (frame.screen) {
    app.screen_width = frame.screen->width;
    app.screen_height = frame.screen->height;
  }
  if (frame.paused && *frame.paused != app.paused) engine_.PauseApplication(*frame.paused);
  out.insert(out.end(), frame.events.begin(), frame.events.end());
}

}  // namespace rl
