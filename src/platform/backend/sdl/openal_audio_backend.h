#pragma once
// Sound through OpenAL Soft: one AL source per voice, one AL buffer per clip (shared by every
// voice that plays it, freed once no voice holds the clip). Sources start head-relative at the
// listener, so music and clicks play centred with no distance falloff; a placed voice
// (SetPosition) is heard from the world, at full gain within kFullGainDistance of the listener
// and fading as the inverse of distance beyond. OpenAL's axes are right-handed and the game's
// left-handed: z is mirrored on the way in.
//
// A machine without a sound card has no default device: CreateOrNull then returns a
// NullAudioBackend and the game runs silent. Any AL failure later (out of sources, a lost
// device) leaves that voice silent; nothing here throws or aborts.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_backend.h"
#include "platform/engine/time.h"

namespace rl {

class OpenALAudioBackend final : public AudioBackend {
 public:
  // The named output device (nullptr: the system default), or a NullAudioBackend on clock
  // when it cannot be opened; the fallback is logged in one line.
  static std::unique_ptr<AudioBackend> CreateOrNull(const TimeSource& clock,
                                                    const char* device_name = nullptr);
  // A device that mixes into memory instead of a speaker (ALC_SOFT_loopback): stereo, 16-bit,
  // at sample_rate. nullptr with *error when the extension or format is unavailable.
  static std::unique_ptr<OpenALAudioBackend> CreateLoopback(int sample_rate, std::string* error);

  ~OpenALAudioBackend() override;
  OpenALAudioBackend(const OpenALAudioBackend&) = delete;
  OpenALAudioBackend& operator=(const OpenALAudioBackend&) = delete;

  // Loopback devices only: mixes the next `frames` stereo frames into out (2 x frames
  // samples, interleaved left/right). False on a device that plays to a speaker.
  bool RenderSamples(std::int16_t* out, int frames);

  AudioVoice CreateVoice() override;
  void DestroyVoice(AudioVoice voice) override;
  void SetClip(AudioVoice voice, AudioClipPtr clip) override;
  void Play(AudioVoice voice) override;
  void Stop(AudioVoice voice) override;
  void SetLooping(AudioVoice voice, bool loop) override;
  void SetGain(AudioVoice voice, float gain) override;
  void SetMasterGain(float gain) override;
  void SetPitch(AudioVoice voice, float pitch) override;
  bool IsPlaying(AudioVoice voice) const override;
  float PlaybackTime(AudioVoice voice) const override;
  void SetPosition(AudioVoice voice, const Vector3& world) override;
  void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) override;
  // Frees buffers of clips no voice holds any more.
  void Update() override;
  bool silent() const override { return false; }
  std::string_view name() const override { return "OpenAL"; }

  // m: a chase camera's distance, so the player's own vehicle is heard at its own gain.
  static constexpr float kFullGainDistance = 8;

 private:
  struct Impl;
  explicit OpenALAudioBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rl
