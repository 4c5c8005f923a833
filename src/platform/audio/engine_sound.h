#pragma once
// The vehicle's engine noise: up to four looped recordings (idle, low, mid, high), each made
// at a reference rpm, cross-faded and pitched from one input, currentRpm, which the vehicle's
// sound behaviour writes every frame and may read back. The loops play while the component is
// enabled and its object active (switching the object on and off switches the sound), and
// follow currentRpm at the end of each frame (not while the backend is silent: nobody hears
// it). They are heard from this object's position (set with the mix), so the engine pans and
// fades with the camera as the tyres and knocks do.
//
// Mapping, for rpm R >= 0 over the layers that have a clip, in order of reference rpm r:
//   pitch of layer i = clamp(R / r_i, minPitch, maxPitch)   (a loop recorded at 2500 rpm plays
//                      at 1.2x for 3000 rpm)
//   gain: between two neighbouring layers (r_k <= R < r_k+1), with t = (R - r_k) / (r_k+1 - r_k),
//         layer k gets cos(t * pi/2) and layer k+1 sin(t * pi/2) (equal power, so the blend
//         stays as loud as either loop); all others 0.
//         Below the lowest layer's rpm that layer alone plays at R / r_0, so an engine winding
//         down towards 0 rpm fades to silence; above the highest, that layer alone at 1.
//   every gain is then multiplied by volume (0..1); the backend gets it times the effects
//   volume (AudioSystem::groupGain).
// With the defaults (900, 2500, 4500, 6500 rpm; pitch 0.5..2) 900 rpm is the idle loop at its
// own pitch and 7000 rpm the high loop at 1.08x.

#include <array>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class AudioSystem;

class EngineSound : public Component {
 public:
  RL_COMPONENT(EngineSound)
  EngineSound() = default;
  ~EngineSound() override;

  static constexpr int kLayers = 4;  // idle, low, mid, high

  float currentRpm = 900;  // rpm, >= 0; written by the vehicle's sound behaviour
  AudioClipPtr idleClip, lowClip, midClip, highClip;
  float idleRpm = 900, lowRpm = 2500, midRpm = 4500, highRpm = 6500;  // reference rpm of each
  float minPitch = 0.5f, maxPitch = 2.0f;
  float volume = 1;  // 0..1

  struct Layer {
    float gain = 0;
    float pitch = 1;
  };
  // The mix for rpm over the layers with a clip (the mapping above); layers without a clip get
  // gain 0.
  std::array<Layer, kLayers> Mix(float rpm) const;
  // What the layers play now (after the last update).
  const std::array<Layer, kLayers>& layers() const { return applied_; }
  AudioVoice voice(int layer) const { return layer >= 0 && layer < kLayers ? voices_[layer] : 0; }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  static void Reflect(TypeBuilder<EngineSound>& t) {
    t.Field("currentRpm", &EngineSound::currentRpm, "rpm")
        .Field("idleClip", &EngineSound::idleClip)
        .Field("lowClip", &EngineSound::lowClip)
        .Field("midClip", &EngineSound::midClip)
        .Field("highClip", &EngineSound::highClip)
        .Field("idleRpm", &EngineSound::idleRpm, "rpm")
        .Field("lowRpm", &EngineSound::lowRpm, "rpm")
        .Field("midRpm", &EngineSound::midRpm, "rpm")
        .Field("highRpm", &EngineSound::highRpm, "rpm")
        .Field("minPitch", &EngineSound::minPitch)
        .Field("maxPitch", &EngineSound::maxPitch)
        .Field("volume", &EngineSound::volume, "0..1");
  }

 private:
  std::array<const AudioClipPtr*, kLayers> clips() const {
    return {&idleClip, &lowClip, &midClip, &highClip};
  }
  std::array<float, kLayers> referenceRpms() const { return {idleRpm, lowRpm, midRpm, highRpm}; }
  void Apply();

  AudioSystem* system_ = nullptr;  // the engine's; it outlives every component
  AudioBackend* backend_ = nullptr;
  std::array<AudioVoice, kLayers> voices_{};
  std::array<std::uint64_t, kLayers> voice_clips_{};  // AudioClip::id each voice holds
  std::array<Layer, kLayers> applied_{};
};

}  // namespace rl
