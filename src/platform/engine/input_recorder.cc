/*
 * Copies an engine's input events, frame deltas and screen or pause changes into up to two tracks:
 * the whole run and the running scene. BeforeFrame turns a pending request into a scene track or
 * drops the track of a scene that has been left, BeforeFixedSteps appends the frame to the live
 * tracks, and Render saves the scene track for the queued keeps. A track remembers the last screen
 * size and pause state it stored, so a frame carries them just when they change.
 */
#include "platform/engine/input_recorder.h"

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"

namespace rl {

InputRecorder::InputRecorder(Engine& engine) : engine_(engine) {}

// Begin reads engine_, which is set by then because members initialise in the order the class
// declares them; whole_ has to stay below it.
InputRecorder::InputRecorder(Engine& engine, std::string scene)
    : engine_(engine), whole_(Begin(std::move(scene))), whole_run_(true) {}

InputRecorder::Track InputRecorder::Begin(std::string scene) const {
  Track t;
  const ApplicationState& app = engine_.application();
  t.screen_width = app.screen_width;
  t.screen_height = app.screen_height;
  t.paused = app.paused;
  InputRecording& r = t.recording;
  r.game_version = Application::version();
  r.scene = std::move(scene);
  r.scene_digest = InputRecording::SceneDigest(engine_.settings().content_dir, r.scene);
  r.platform = app.platform;
  r.fixed_step = engine_.time().fixed_delta;
  r.screen_width = t.screen_width;
  r.screen_height = t.screen_height;
  return t;
}

void InputRecorder::RecordScene(std::string vehicle, std::vector<RecordedSetting> settings) {
  request_ =
      Request{std::move(vehicle), std::move(settings), engine_.scenes().active().build_index};
}

void InputRecorder::BeforeFrame() {
  const Scene& active = engine_.scenes().active();
  if (request_) {
    // A differing seen_scene_ means that the scene has not begun a frame yet. With scene 3 opened
    // after scene 2, a request made while it starts finds 3, 3 and 2 and is taken; one frame later
    // seen_scene_ is 3 and it is refused.
    if (request_->scene_index == active.build_index && active.build_index != seen_scene_) {
      scene_ = Begin(active.name);
      scene_->scene_index = active.build_index;
      SceneStart& start = scene_->recording.start.emplace();
      start.clock = engine_.clock();
      start.paused = engine_.application().paused;
      start.input = engine_.input().held();
      start.vehicle = std::move(request_->vehicle);
      start.vehicle_digest =
          InputRecording::VehicleDigest(engine_.settings().content_dir, start.vehicle);
      start.settings = std::move(request_->settings);
    } else {
      Log::Warning("Input recording of scene '" + active.name +
                   "' not started: it was asked for after the scene's first frame");
    }
    request_.reset();
  } else if (scene_ && scene_->scene_index != active.build_index) {
    scene_.reset();
  }
  seen_scene_ = active.build_index;
}

void InputRecorder::Append(Track& track) {
  if (track.full) return;
  const std::vector<InputEvent>& events = engine_.input().frame_events();
  InputRecording& r = track.recording;
  // Both caps are tested before the track's frames change, so a frame goes in with its events or
  // not at all.
  if (r.frames.size() >= InputRecording::kMaxFrames ||
      track.events + events.size() > InputRecording::kMaxEvents) {
    track.full = true;
    Log::Warning("Input recording full after " + std::to_string(r.frames.size()) +
                 " frames; the rest of the run is not recorded");
    return;
  }
  RecordedFrame& frame = r.frames.emplace_back();
  frame.delta = engine_.time().unscaled_delta;
  const ApplicationState& app = engine_.application();
  if (app.screen_width != track.screen_width || app.screen_height != track.screen_height) {
    track.screen_width = app.screen_width;
    track.screen_height = app.screen_height;
    frame.screen = RecordedFrame::ScreenSize{track.screen_width, track.screen_height};
  }
  if (app.paused != track.paused) frame.paused = track.paused = app.paused;
  frame.events = events;
  track.events += events.size();
}

void InputRecorder::BeforeFixedSteps() {
  if (whole_run_) Append(whole_);
  if (scene_) Append(*scene_);
}

void InputRecorder::KeepScene(std::filesystem::path file, KeepDone done) {
  keeps_.push_back({std::move(file), std::move(done)});
}

void InputRecorder::Render() {
  if (keeps_.empty()) return;
  std::vector<Keep> keeps;
  // Swapped out first, so a done that calls KeepScene queues for the next Render instead of
  // growing the list being walked.
  keeps.swap(keeps_);
  const bool current = scene_ && scene_->scene_index == engine_.scenes().active().build_index;
  if (current) scene_->recording.end_hash = engine_.StateHash(true);
  for (Keep& keep : keeps) {
    std::string error;
    const bool saved = current ? scene_->recording.Save(keep.file, &error)
                               : (error = "this scene is not recorded from its start", false);
    if (keep.done) keep.done(saved, error);
  }
}

}  // namespace rl
