#pragma once
// Records what reaches an engine's input, frame by frame, into InputRecordings: each frame's
// real delta, the events its input source delivered at the poll, and any change the poll made
// to the screen size or the pause state (a window resized or minimised). It reads the engine's
// input after the poll, so it records whatever source is installed (the player's devices, the
// autopilot, a script) without standing in its way.
//
// Two recordings, kept side by side:
// - the whole run (the --record file): made with a scene name, it records from the first frame
//   on; its header takes the engine's platform, fixed step and screen size as they are then.
// - the running scene, from its start: a scene asks for it while it starts (RecordScene, from a
//   Start of the frame that opened it, or of a first scene opened outside the frame loop). The
//   recording then begins with the next frame, and its SceneStart holds what that frame found:
//   the clocks, the held input, the pause state, the screen, and the vehicle and settings the
//   scene named. Asked any later (the scene has run frames) it is refused with a warning line:
//   a replay could not put the scene back as it was. The scene's recording goes when another
//   scene opens. KeepScene writes it at the end of a frame, with the state hash it ends on.
//
// Past InputRecording's caps a recording stops adding frames and logs one warning; what it holds
// stays a valid, shorter recording. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine_system.h"
#include "platform/engine/input_recording.h"

namespace rl {

class Engine;

class InputRecorder final : public EngineSystem {
 public:
  // Records only the scenes that ask.
  explicit InputRecorder(Engine& engine);
  // Records the whole run too, under the name of its first scene.
  InputRecorder(Engine& engine, std::string scene);

  void BeforeFrame() override;
  void BeforeFixedSteps() override;
  void Render() override;

  // The whole run's recording (empty without one).
  const InputRecording& recording() const { return whole_.recording; }

  void RecordScene(std::string vehicle, std::vector<RecordedSetting> settings);
  // The running scene's recording so far; nullptr when it is not being recorded.
  const InputRecording* scene_recording() const { return scene_ ? &scene_->recording : nullptr; }
  // At the end of this frame the scene's recording, with the state hash the frame ends on
  // (Engine::StateHash, scene_only), is written crash-safely to `file`; `done` hears how it went
  // (the error names the file). Without a recording of the running scene `done` hears so then.
  using KeepDone = std::function<void(bool saved, const std::string& error)>;
  void KeepScene(std::filesystem::path file, KeepDone done);

 private:
  struct Track {
    InputRecording recording;
    size_t events = 0;
    int screen_width = 0, screen_height = 0;
    bool paused = false;
    bool full = false;
    int scene_index = -1;  // the scene's build index (scene tracks)
  };
  struct Request {
    std::string vehicle;
    std::vector<RecordedSetting> settings;
    int scene_index = -1;
  };
  struct Keep {
    std::filesystem::path file;
    KeepDone done;
  };
  // A header for the engine as it is now.
  Track Begin(std::string scene) const;
  void Append(Track& track);

  Engine& engine_;
  Track whole_;
  bool whole_run_ = false;
  std::optional<Track> scene_;
  std::optional<Request> request_;
  std::vector<Keep> keeps_;
  int seen_scene_ = -1;  // the scene index the last frame began in
};

}  // namespace rl
