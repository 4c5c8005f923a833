/*
 * Drives one backend voice from the component's plain fields. Sync creates the voice when first
 * needed, then compares the fields with what was last pushed and sends only the differences.
 * Awake, LateUpdate, Play and the setters all go through it, so a directly written field and a
 * changed group volume both arrive by the next LateUpdate.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/game_object.h"

namespace rl {

AudioSource::~AudioSource() {
  if (backend_ && voice_) backend_->DestroyVoice(voice_);
}

void AudioSource::Awake() {
  Sync();
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  if (backend_ && voice_) backend_->Stop(voice_);
}

void AudioSource::LateUpdate() {
  Sync();
}

void AudioSource::Sync() {
  if (!backend_) {
    Engine* engine = gameObject() ? gameObject()->engine() : nullptr;
    if (!engine) return;
    system_ = &AudioSystem::Ensure(*engine);
    backend_ = &system_->backend();
    voice_ = backend_->CreateVoice();
    applied_loop_ = !loop;  // force the first push
  }
  // Compared by id rather than address, since a new clip may reuse a freed one's address.
  if (const std::uint64_t id = clip ? clip->id() : 0; id != applied_clip_) {
    backend_->SetClip(voice_, clip);
    applied_clip_ = id;
  }
  if (loop != applied_loop_) {
    backend_->SetLooping(voice_, loop);
    applied_loop_ = loop;
  }
  // A NaN volume counts as silence; clamp would let it through, and it would then differ from
  // applied_gain_ every frame.
  const float own = mute ? 0.0f : (std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f));
  const float gain = own * system_->groupGain(music ? SoundGroup::kMusic : SoundGroup::kEffects);
  if (gain != applied_gain_) {
    backend_->SetGain(voice_, gain);
    applied_gain_ = gain;
  }
  if (pitch != applied_pitch_) {
    backend_->SetPitch(voice_, pitch);
    applied_pitch_ = pitch;
  }
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on " + name() + ": cannot play while disabled or inactive");
    return;
  }
  // Pushes a changed clip before starting. SetClip stops the voice, so a later push would cut off
  // the sound just begun.
  Sync();
  if (backend_ && clip) backend_->Play(voice_);
}

void AudioSource::Stop() {
  if (backend_ && voice_) backend_->Stop(voice_);
}

bool AudioSource::isPlaying() const {
  return backend_ && voice_ && backend_->IsPlaying(voice_);
}

float AudioSource::time() const {
  return backend_ && voice_ ? backend_->PlaybackTime(voice_) : 0;
}

void AudioSource::set_clip(AudioClipPtr c) {
  clip = std::move(c);
  Sync();
}

void AudioSource::set_volume(float v) {
  volume = v;
  Sync();
}

void AudioSource::set_pitch(float p) {
  pitch = p;
  Sync();
}

void AudioSource::set_loop(bool l) {
  loop = l;
  Sync();
}

void AudioSource::set_mute(bool m) {
  mute = m;
  Sync();
}

}  // namespace rl
