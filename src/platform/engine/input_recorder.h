#pragma once
// Records what reaches an engine's input, frame by frame, into an InputRecording: each frame's
// real delta, the events its input source delivered at the poll, and any change the poll made
// to the screen size or the pause state (a window resized or minimised). It reads the engine's
// input after the poll, so it records whatever source is installed (the player's devices, the
// autopilot, a script) without standing in its way.
//
// Add it before the first frame to record: its header takes the engine's platform, fixed step
// and screen size as they are then. Past InputRecording's caps it stops adding frames and logs
// one warning; what it holds stays a valid, shorter recording. Main thread only.

#include <string>

#include "platform/engine/engine_system.h"
#include "platform/engine/input_recording.h"

namespace rl {

class Engine;

class InputRecorder final : public EngineSystem {
 public:
  InputRecorder(Engine& engine, std::string scene);
  void BeforeFixedSteps() override;
  const InputRecording& recording() const { return recording_; }

 private:
  Engine& engine_;
  InputRecording recording_;
  size_t events_ = 0;
  int screen_width_, screen_height_;
  bool paused_;
  bool full_ = false;
};

}  // namespace rl
