#pragma once
// What AudioSource and EngineSound play through: voices, each one clip with its own loop flag,
// gain and pitch, mixed by the backend. The null backend keeps the state only (headless runs,
// tests, machines without a sound device); the OpenAL one in backend/sdl plays it.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/vector.h"
#include "platform/audio/audio_clip.h"

namespace rl {

using AudioVoice = std::uint32_t;  // 0 is never a voice

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  virtual AudioVoice CreateVoice() = 0;
  // Unknown or 0 voices are ignored by every call.
  virtual void DestroyVoice(AudioVoice voice) = 0;
  // Stops the voice and gives it the clip (nullptr: none).
  virtual void SetClip(AudioVoice voice, AudioClipPtr clip) = 0;
  // From the clip's start, even if it was playing.
  virtual void Play(AudioVoice voice) = 0;
  virtual void Stop(AudioVoice voice) = 0;
  virtual void SetLooping(AudioVoice voice, bool loop) = 0;
  // Linear amplitude, 0..1.
  virtual void SetGain(AudioVoice voice, float gain) = 0;
  // Playback rate factor: 2 plays an octave up in half the time; clamped to kMinPitch..kMaxPitch.
  virtual void SetPitch(AudioVoice voice, float pitch) = 0;
  // A non-looping voice stops by itself at its clip's end.
  virtual bool IsPlaying(AudioVoice voice) const = 0;
  // Seconds into the clip.
  virtual float PlaybackTime(AudioVoice voice) const = 0;
  // Places the voice in the world (metres, the game's axes): from then on it is heard from
  // there, panned and fading with distance from the listener. A voice never placed plays
  // centred at the listener at its own gain (music, clicks).
  virtual void SetPosition(AudioVoice voice, const Vector3& world) = 0;
  // Where the ears are: world position, and the unit directions the listener faces and holds
  // as up (the active camera's).
  virtual void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) = 0;
  // Linear amplitude of everything this backend plays, 0..1 (the player's volume setting).
  virtual void SetMasterGain(float /*gain*/) {}
  // Once per frame, after the game's updates.
  virtual void Update() {}
  // True when nothing reaches a speaker.
  virtual bool silent() const = 0;
  virtual std::string_view name() const = 0;

  static constexpr float kMinPitch = 0.01f;
  static constexpr float kMaxPitch = 10.0f;
};

}  // namespace rl
