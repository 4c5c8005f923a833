#pragma once
// The button sound: every click the UI delivers (a finger, the mouse, a key or pad press through
// UISystem::Tap) plays "sounds/ui_click.ogg" once, at the listener, at the effects volume,
// unless sound effects are off (GameDB::SFX_EN) or the clicked object's UIButton is disabled.
// The clip is opened at the first click, so a run that is never clicked never touches it.
//
// The app installs it once, after its own systems and before the first scene:
//   UIClickSound::Install(engine);

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/engine_system.h"

namespace rl {

class Engine;
class GameObject;

class UIClickSound : public EngineSystem {
 public:
  static constexpr const char* kClip = "sounds/ui_click.ogg";

  explicit UIClickSound(Engine& engine) : engine_(engine) {}
  // Adds the system (once) and makes the UI's click listener play it.
  static UIClickSound& Install(Engine& engine);

  // What a click on object does (the listener).
  void OnClick(GameObject& object);
  // Clicks played so far, and the voice they went to (0 before the first).
  int played() const { return played_; }
  AudioVoice voice() const { return voice_; }

 private:
  Engine& engine_;
  AudioClipPtr clip_;
  bool clip_failed_ = false;
  // Made on the audio backend at the first click and left to it: the backend frees its voices
  // when it goes, and it may go after this system.
  AudioVoice voice_ = 0;
  int played_ = 0;
};

}  // namespace rl
