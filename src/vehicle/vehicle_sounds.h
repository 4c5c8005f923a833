#pragma once
// What the tyres and the body sound like while driving, beside the engine (CarSoundSystem).
// Sits on the vehicle root, next to CarDamage, so it hears the body's collisions; its voices are
// placed at the vehicle, so they pan and fade with the camera.
//
//   rolling  one loop per ground (Ground): each loop's gain is RollingGain of the grounded
//            tyres' mean surface speed (spin × radius, so wheels spinning on the spot churn the
//            ground too) times the square root of the share of wheels standing on that ground
//            (equal power, so two wheels in mud and two on grass sound like both), pitch
//            RollingPitch of the same speed.
//   slip     the scrub and skid loops, from the largest sideways and forward slip of the
//            grounded wheels (SlipGains), times the ground's kSlipFactor of most wheels.
//   impact   a collision beginning on the body (not on a wheel's rim): impactLight or, from
//            kHeavyImpulse, impactHeavy at ImpactGain(impulse); at most one per kImpactGap.
//   landing  when a wheel touches the ground again after all were off it at least kMinAirTime
//            (and the vehicle had stood on the ground before: not the drop at spawn), at
//            LandingGain(air time); landing in water splashes instead.
//   splash   on coming into water (a wheel on water, or the body's centre in a WaterZone) at
//            SplashGain(speed); at most one per kSplashGap.
// The ground under each wheel is the scene's GroundMap's answer (water, mud, gravel and rock,
// or the biome's own ground), the same one the dust reads.
//
// Nothing plays in garage mode or while sound effects are off (GameDB::SFX_EN, read every
// frame); every gain is times volume and the effects volume. While the backend is silent
// (headless runs, a machine without a sound device) nothing is surveyed or played at all.
// Loops are decoded only while audible: a loop at 0 is stopped, and a clip reaches its voice
// when it first plays. Survey, landing and splash run in FixedUpdate (the wheels change per
// physics step); the loops follow in Update, eased over kEase seconds.

#include <array>
#include <vector>

#include "core/handle.h"
#include "levels/ground_map.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class AudioSystem;
class CarController;
class Rigidbody;
class WheelCollider;

class VehicleSounds : public Behaviour {
 public:
  RL_COMPONENT(VehicleSounds)
  ~VehicleSounds() override;

  using Ground = rl::Ground;
  static constexpr int kGrounds = kGroundKinds;
  static constexpr int kShots = 3;  // one-shots that may overlap

  // One loop per Ground, in its order.
  AudioClipPtr grassLoop, gravelLoop, mudLoop, snowLoop, sandLoop, waterLoop;
  AudioClipPtr scrubLoop, skidLoop;
  AudioClipPtr impactLight, impactHeavy, landingClip, splashClip;
  float volume = 1;  // 0..1

  static constexpr float kFullRollSpeed = 14;   // m/s where rolling is at full gain
  static constexpr float kSlipStart = 0.15f;    // combined slip where tyres start to be heard
  static constexpr float kSlipFull = 0.6f;      // and where they are at full gain
  static constexpr float kMinImpulse = 100;     // N·s, the softest knock heard
  static constexpr float kFullImpulse = 12000;  // N·s, full gain (1500 kg into a wall at 8 m/s)
  static constexpr float kHeavyImpulse = 4000;  // N·s, from here the heavy clip
  static constexpr float kImpactGap = 0.12f;    // s
  static constexpr float kMinAirTime = 0.25f;   // s
  static constexpr float kFullAirTime = 1.2f;   // s
  static constexpr float kSplashGap = 0.6f;     // s
  static constexpr float kEase = 0.08f;         // s
  // Shares of their gains the loops play at (one-shots at their own): rolling sits about 6 dB
  // under the engine, and a hard slide some 4 dB over the roll under it, as measured in a
  // reckless drive's mix (vehicle_sound_mix_test).
  static constexpr float kRollingLevel = 0.5f;
  static constexpr float kSlipLevel = 1.0f;
  // How much tyre noise each ground lets through, by Ground.
  static constexpr std::array<float, kGrounds> kSlipFactor = {0.8f, 1, 0.6f, 0.6f, 0.7f, 0};

  struct SlipMix {
    float scrub = 0;
    float skid = 0;
  };
  // 0..1 by speed (m/s): silent below 0.2 m/s, full from kFullRollSpeed.
  static float RollingGain(float speed);
  static float RollingPitch(float speed);
  // Intensity from the combined slip (kSlipStart..kSlipFull, eased), shared between scrub and
  // skid by how much of it is forward: all sideways is scrub alone, all forward skid alone,
  // equal power between.
  static SlipMix SlipGains(float sideways, float forward);
  // 0 below kMinImpulse, rising with the impulse's logarithm to 1 at kFullImpulse.
  static float ImpactGain(float impulse);
  // N·s: the impact's speed along the contact normal times the reduced mass of the two sides
  // (own mass alone against something static).
  static float ImpactImpulse(const Collision& collision, float own_mass);
  // 0 below kMinAirTime, 0.35 there, rising to 1 at kFullAirTime.
  static float LandingGain(float air_time);
  // 0 below 1 m/s, full from 10 m/s.
  static float SplashGain(float speed);

  // What the last step found, for the loops and for tests.
  struct Survey {
    int wheels = 0;
    int grounded = 0;
    std::array<int, kGrounds> on{};  // grounded wheels per Ground
    float speed = 0;                 // m/s, the body's
    float rolling = 0;               // m/s, mean tyre surface speed of the grounded wheels
    float sideways = 0;              // largest |sideways slip| of a grounded wheel
    float forward = 0;               // largest |forward slip|
    bool inWater = false;
  };
  const Survey& survey() const { return survey_; }
  // Gains the loops are easing towards (before their levels, volume and the effects volume), by
  // Ground, then scrub, then skid.
  const std::array<float, kGrounds + 2>& loopTargets() const { return targets_; }
  AudioVoice loopVoice(int index) const { return loops_[static_cast<size_t>(index)]; }
  // The voice the last one-shot went to (0 before any).
  AudioVoice lastShot() const { return last_shot_; }

  void Start() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

  static void Reflect(TypeBuilder<VehicleSounds>& t) {
    t.Field("grassLoop", &VehicleSounds::grassLoop)
        .Field("gravelLoop", &VehicleSounds::gravelLoop)
        .Field("mudLoop", &VehicleSounds::mudLoop)
        .Field("snowLoop", &VehicleSounds::snowLoop)
        .Field("sandLoop", &VehicleSounds::sandLoop)
        .Field("waterLoop", &VehicleSounds::waterLoop)
        .Field("scrubLoop", &VehicleSounds::scrubLoop)
        .Field("skidLoop", &VehicleSounds::skidLoop)
        .Field("impactLight", &VehicleSounds::impactLight)
        .Field("impactHeavy", &VehicleSounds::impactHeavy)
        .Field("landingClip", &VehicleSounds::landingClip)
        .Field("splashClip", &VehicleSounds::splashClip)
        .Field("volume", &VehicleSounds::volume, "0..1");
  }

 private:
  static constexpr int kLoops = kGrounds + 2;
  const AudioClipPtr& LoopClip(int index) const;
  // False in garage mode, with sound effects off, or without a backend.
  bool Audible() const;
  // True while the backend can be heard.
  bool Listened() const { return backend_ && !backend_->silent(); }
  bool EnsureVoices();
  void TakeSurvey();
  void PlayShot(const AudioClipPtr& clip, float gain, float pitch);

  AudioSystem* system_ = nullptr;  // the engine's; it outlives every component
  AudioBackend* backend_ = nullptr;
  std::array<AudioVoice, kLoops> loops_{};
  std::array<std::uint64_t, kLoops> loop_clips_{};  // AudioClip::id each loop voice holds
  std::array<float, kLoops> gains_{};               // eased, what the voices play
  std::array<float, kLoops> targets_{};
  std::array<float, kLoops> pitches_{};
  std::array<AudioVoice, kShots> shots_{};
  std::array<std::uint64_t, kShots> shot_clips_{};
  AudioVoice last_shot_ = 0;
  int next_shot_ = 0;

  Handle<CarController> controller_;
  Handle<Rigidbody> body_;
  std::vector<Handle<WheelCollider>> wheels_;
  const GroundMap* grounds_ = nullptr;  // the engine's; it outlives every component

  Survey survey_;
  float air_time_ = 0;      // s, every wheel off the ground
  bool stood_ = false;      // some wheel has touched the ground since start
  float last_impact_ = -1;  // game time of the last impact sound
  float last_splash_ = -1;
  std::uint32_t variation_ = 0;  // steps the one-shots' pitch round a small cycle
};

}  // namespace rl
