/*
 * Answers the UI's click listener with a short sound. Install hooks the system up, and OnClick
 * filters the click, then loads the clip and makes the voice on first need and reuses both
 * afterwards.
 */
#include "garage/ui_click_sound.h"

#include "core/log.h"
#include "garage/game_db.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_system.h"

namespace rl {

UIClickSound& UIClickSound::Install(Engine& engine) {
  UIClickSound* sound = engine.GetSystem<UIClickSound>();
  if (!sound) sound = engine.AddSystem(std::make_unique<UIClickSound>(engine));
  // A repeated Install finds the existing system and sets the same listener again.
  UISystem::Ensure(engine).set_click_listener(
      [sound](GameObject& object) { sound->OnClick(object); });
  return *sound;
}

void UIClickSound::OnClick(GameObject& object) {
  if (!GameDB::SFX_EN) return;
  // An object without a UIButton still sounds.
  if (const UIButton* button = object.GetComponent<UIButton>(); button && !button->isEnabled())
    return;
  if (!clip_ && !clip_failed_) {
    std::string error;
    clip_ = AudioSystem::Ensure(engine_).LoadClip(kClip, &error);
    if (!clip_) {
      clip_failed_ = true;  // one line, not one a click
      Log::Warning("UIClickSound: " + error);
    }
  }
  if (!clip_) return;
  AudioSystem& audio = AudioSystem::Ensure(engine_);
  AudioBackend& backend = audio.backend();
  if (!voice_) {
    voice_ = backend.CreateVoice();
    backend.SetClip(voice_, clip_);
  }
  // Read at each click, so a changed effects volume is heard from the next one.
  backend.SetGain(voice_, audio.groupGain(SoundGroup::kEffects));
  backend.Play(voice_);
  ++played_;
}

}  // namespace rl
