#pragma once
// Plays an InputRecording back as an engine's input source: each poll delivers the next
// recorded frame's events, after applying the screen size and pause state that frame's poll
// changed when it was recorded, exactly where the player's devices would have. Whoever runs
// the frames passes next_delta() to Engine::Frame and stops once done().
//
// Run it on a fresh engine set up as the recording's header says (scene, platform, fixed step,
// screen size) and a fresh data folder: stored progress changes what a scene does. A poll past
// the end delivers nothing. Main thread only.

#include "platform/engine/input.h"
#include "platform/engine/input_recording.h"

namespace rl {

class Engine;

class ReplayInput final : public InputSource {
 public:
  ReplayInput(Engine& engine, InputRecording recording);
  void Poll(std::vector<InputEvent>& out) override;

  bool done() const { return next_ >= recording_.frames.size(); }
  // The real delta of the frame the next poll delivers (1/60 s once done).
  float next_delta() const;
  size_t frames_played() const { return next_; }
  const InputRecording& recording() const { return recording_; }

 private:
  Engine& engine_;
  InputRecording recording_;
  size_t next_ = 0;
};

}  // namespace rl
