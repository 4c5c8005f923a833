#pragma once
// A player of one clip at a time (music, effects). Fields may be written directly; they reach
// the backend at once through the setters, or at the end of the frame (LateUpdate) otherwise.
//
//   Play()      from the clip's start, even when already playing; nothing without a clip or
//               while the source is disabled or its object inactive.
//   Stop()      back to the start; the clip stays.
//   isPlaying() a non-looping clip stops by itself at its end.
//   playOnAwake plays whenever the source becomes enabled and active; disabling it stops it.
// volume 0..1 and mute give the gain, times the player's volume of the source's group (music
// for a music player, effects otherwise; see AudioSystem::groupGain); pitch is the playback rate (2
// = an octave up).

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class AudioSystem;

class AudioSource : public Component {
 public:
  RL_COMPONENT(AudioSource)
  AudioSource() = default;
  ~AudioSource() override;

  AudioClipPtr clip;
  bool playOnAwake = true;
  bool loop = false;
  float volume = 1;  // 0..1
  float pitch = 1;
  bool mute = false;
  bool music = false;  // follows the music volume instead of the effects volume

  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip.
  float time() const;

  // Stops the source when the clip changes.
  void set_clip(AudioClipPtr c);
  void set_volume(float v);
  void set_pitch(float p);
  void set_loop(bool l);
  void set_mute(bool m);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  static void Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume, "0..1")
        .Field("pitch", &AudioSource::pitch)
        .Field("mute", &AudioSource::mute)
        .Field("music", &AudioSource::music)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
  }

 private:
  // Creates the voice on first use and pushes every field that changed since the last push.
  void Sync();

  AudioSystem* system_ = nullptr;    // the engine's; it outlives every component
  AudioBackend* backend_ = nullptr;  // system_'s
  AudioVoice voice_ = 0;
  std::uint64_t applied_clip_ = 0;  // AudioClip::id of the clip the voice has; 0 none
  bool applied_loop_ = false;
  float applied_gain_ = -1;
  float applied_pitch_ = -1;
};

}  // namespace rl
