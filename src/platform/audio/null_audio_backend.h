#pragma once
// Sound state without sound: what a headless run, a test or a machine without a device plays.
// Playback position follows the engine's time source (simulated time in headless runs), so a
// non-looping clip of 2 s at pitch 1 reads as playing for 2 s of game-clock time and then as
// stopped, exactly as on a speaker.

#include <map>

#include "platform/audio/audio_backend.h"
#include "platform/engine/time.h"

namespace rl {

class NullAudioBackend final : public AudioBackend {
 public:
  // The clock must outlive the backend (the engine's time source does). A backend made `heard`
  // says it is not silent, so sounds that rest while nobody listens play into it as into a
  // speaker (tests read what they would play).
  explicit NullAudioBackend(const TimeSource& clock, bool heard = false)
      : clock_(clock), heard_(heard) {}

  AudioVoice CreateVoice() override;
  void DestroyVoice(AudioVoice voice) override;
  void SetClip(AudioVoice voice, AudioClipPtr clip) override;
  void Play(AudioVoice voice) override;
  void Stop(AudioVoice voice) override;
  void SetLooping(AudioVoice voice, bool loop) override;
  void SetGain(AudioVoice voice, float gain) override;
  void SetPitch(AudioVoice voice, float pitch) override;
  bool IsPlaying(AudioVoice voice) const override;
  float PlaybackTime(AudioVoice voice) const override;
  void SetPosition(AudioVoice voice, const Vector3& world) override;
  void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) override;
  bool silent() const override { return !heard_; }
  std::string_view name() const override { return "null"; }

  // What a mixer would use, for tests: 0 for unknown voices.
  float gain(AudioVoice voice) const;
  float pitch(AudioVoice voice) const;
  const AudioClip* clip(AudioVoice voice) const;
  // Where the voice was placed; false for a voice heard at the listener.
  bool positioned(AudioVoice voice, Vector3* world = nullptr) const;
  const Vector3& listenerPosition() const { return listener_; }
  int voiceCount() const { return static_cast<int>(voices_.size()); }

 private:
  struct Voice {
    AudioClipPtr clip;
    bool loop = false;
    bool playing = false;
    float gain = 1;
    float pitch = 1;
    double position = 0;  // seconds into the clip at mark
    double mark = 0;      // clock time of the last position update
    bool placed = false;
    Vector3 world;
  };
  // Position now, unwrapped (may pass the clip's length).
  double RawPosition(const Voice& v) const;
  Voice* Find(AudioVoice voice);
  const Voice* Find(AudioVoice voice) const;

  const TimeSource& clock_;
  const bool heard_;
  std::map<AudioVoice, Voice> voices_;
  AudioVoice next_ = 1;
  Vector3 listener_;
};

}  // namespace rl
