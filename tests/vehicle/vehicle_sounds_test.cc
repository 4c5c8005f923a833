// The vehicle's tyre and body sounds: the curves from slip, impulse, air time and speed to gain,
// which loop each ground picks, and real drives, knocks and jumps heard through the null
// backend; then the generated clips themselves.

#include "vehicle/vehicle_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "garage/game_db.h"
#include "levels/ground_patch.h"
#include "levels/world_look.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/audio/vorbis_stream.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"
#include "platform/physics/wheel_collider.h"
#include "support/test_vehicle.h"

namespace rl {
namespace {

using Ground = VehicleSounds::Ground;
// Game seconds per frame, so the frame counts below turn into time: Steps(40) is 0.8 s and
// Steps(60) is 1.2 s.
constexpr float kStep = 0.02f;

// Slip is treated as a vector: its length sets how loud the tyres are, and its direction shares
// that between the two loops.
TEST(VehicleSoundsCurves, SlipSplitsBetweenScrubAndSkidByItsDirection) {
  struct Case {
    float sideways, forward;
    float scrub, skid;  // < 0: only compared below
  };
  const float full = VehicleSounds::kSlipFull;
  // The diagonal case has a slip of length full, with 0.707 of it on each axis. Each gain must
  // then be 0.707, since 0.5 + 0.5 = 1 keeps the summed power equal to that of a single loop at
  // full gain.
  const float half_power = std::sqrt(0.5f);
  const Case cases[] = {
      {0, 0, 0, 0},
      {0.1f, -0.05f, 0, 0},  // under kSlipStart: rolling normally
      {full, 0, 1, 0},       // sliding sideways: scrub alone
      {0, -full, 0, 1},      // locked: skid alone
      {0, 3, 0, 1},          // spinning hard, clamped
      {full * half_power, full * half_power, half_power, half_power},  // equal power
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sideways) + ", " + std::to_string(c.forward));
    const VehicleSounds::SlipMix m = VehicleSounds::SlipGains(c.sideways, c.forward);
    EXPECT_NEAR(m.scrub, c.scrub, 1e-4f);
    EXPECT_NEAR(m.skid, c.skid, 1e-4f);
  }
  // In between it grows with the slip.
  const float mid = (VehicleSounds::kSlipStart + full) / 2;
  // Only bounds are checked halfway up, so the exact shape of the curve can be tuned without
  // touching this test.
  EXPECT_GT(VehicleSounds::SlipGains(mid, 0).scrub, 0.2f);
  EXPECT_LT(VehicleSounds::SlipGains(mid, 0).scrub, VehicleSounds::SlipGains(full, 0).scrub);
}

// Exact comparison is used where a curve must clamp to 0 or 1, and a tolerance where the value
// comes out of arithmetic.
TEST(VehicleSoundsCurves, GainsRiseWithImpulseAirTimeAndSpeedAndStayInRange) {
  EXPECT_EQ(VehicleSounds::ImpactGain(0), 0);
  EXPECT_EQ(VehicleSounds::ImpactGain(VehicleSounds::kMinImpulse * 0.9f), 0);
  EXPECT_NEAR(VehicleSounds::ImpactGain(VehicleSounds::kFullImpulse), 1, 1e-5f);
  EXPECT_EQ(VehicleSounds::ImpactGain(1e7f), 1);
  // Comparisons with NaN are false, so a bad impulse could slip past an ordinary range check; it
  // must come out as silence, not as a NaN gain.
  EXPECT_EQ(VehicleSounds::ImpactGain(std::nanf("")), 0);
  EXPECT_EQ(VehicleSounds::LandingGain(VehicleSounds::kMinAirTime * 0.9f), 0);
  // The landing curve starts with a jump from 0 to 0.35 at the shortest counted air time, so a
  // landing that counts is clearly audible.
  EXPECT_NEAR(VehicleSounds::LandingGain(VehicleSounds::kMinAirTime), 0.35f, 1e-5f);
  EXPECT_EQ(VehicleSounds::LandingGain(10), 1);
  EXPECT_EQ(VehicleSounds::RollingGain(0), 0);
  EXPECT_EQ(VehicleSounds::RollingGain(VehicleSounds::kFullRollSpeed * 2), 1);
  EXPECT_EQ(VehicleSounds::SplashGain(0.5f), 0);
  EXPECT_EQ(VehicleSounds::SplashGain(30), 1);
  float impact = 0, landing = 0, rolling = 0, splash = 0;
  // Walks each curve from 1/40 of its range to the end. The checks allow equal neighbours because
  // the curves are flat at zero below their thresholds.
  for (int i = 1; i <= 40; ++i) {
    const float f = static_cast<float>(i) / 40;
    const float next_impact = VehicleSounds::ImpactGain(f * VehicleSounds::kFullImpulse);
    const float next_landing = VehicleSounds::LandingGain(f * VehicleSounds::kFullAirTime);
    // The speed is negated here so the sweep covers reversing, while the clamp check above uses a
    // positive speed.
    const float next_rolling = VehicleSounds::RollingGain(-f * VehicleSounds::kFullRollSpeed);
    const float next_splash = VehicleSounds::SplashGain(f * 10);
    EXPECT_GE(next_impact, impact);
    EXPECT_GE(next_landing, landing);
    EXPECT_GE(next_rolling, rolling);  // either direction of travel
    EXPECT_GE(next_splash, splash);
    impact = next_impact, landing = next_landing, rolling = next_rolling, splash = next_splash;
  }
}

TEST(VehicleSoundsCurves, ImpulseIsTheNormalSpeedTimesTheReducedMass) {
  Engine engine;
  Collision wall;
  // Only the part along the contact normal counts: the dot product with (0, 0, 1) is -8, so the
  // closing speed is 8 and the sideways 3 adds nothing.
  wall.relativeVelocity = {3, 0, -8};  // 3 m/s of it scraping along the wall
  wall.contacts.push_back({{}, {0, 0, 1}});
  // A collision without a rigidbody is a fixed object, so the vehicle's whole mass counts: 8 *
  // 1500 = 12000.
  EXPECT_NEAR(VehicleSounds::ImpactImpulse(wall, 1500), 8 * 1500, 1e-2f);
  Rigidbody* crate = engine.CreateGameObject("Crate")->AddComponent<Rigidbody>();
  crate->set_mass(500);
  Collision knock = wall;
  knock.rigidbody = crate;
  // Two free bodies share the blow through the reduced mass: 1500 * 500 / 2000 = 375, and 8 * 375
  // = 3000, a quarter of the wall's impulse.
  EXPECT_NEAR(VehicleSounds::ImpactImpulse(knock, 1500), 8 * 1500 * 500 / 2000.0f, 1e-2f);
  crate->set_isKinematic(true);  // moved by the scene, as heavy as a wall
  EXPECT_NEAR(VehicleSounds::ImpactImpulse(knock, 1500), 8 * 1500, 1e-2f);
}

TEST(VehicleSoundsCurves, EachBiomeHasItsGround) {
  EXPECT_EQ(GroundMap::BiomeGround("forest"), Ground::kGrass);
  EXPECT_EQ(GroundMap::BiomeGround("desert"), Ground::kSand);
  EXPECT_EQ(GroundMap::BiomeGround("snow"), Ground::kSnow);
  EXPECT_EQ(GroundMap::BiomeGround("swamp"), Ground::kMud);
  EXPECT_EQ(GroundMap::BiomeGround("quarry"), Ground::kGravel);
  // A biome name that is not known falls back to grass.
  EXPECT_EQ(GroundMap::BiomeGround("moon"), Ground::kGrass);
}

// A clip of noise standing in for a generated one, long enough to be still playing when a test
// looks.
AudioClipPtr Clip(const std::string& name) {
  // 55125 mono samples at 22050 Hz, which is 2.5 s.
  std::vector<int16_t> s(22050 * 5 / 2);
  std::uint32_t x = 1;
  // The unsigned multiply wraps by design. The shift keeps the top 12 bits, so samples lie in 0 to
  // 4095 and always fit 16 bits; the fixed seed makes every clip the same.
  for (int16_t& v : s) v = static_cast<int16_t>((x = x * 1664525u + 1013904223u) >> 20);
  return AudioClip::Create(name, 1, 22050, std::move(s));
}

// The test vehicle on flat ground (a height field, or a plain box), with the sounds on its
// root and every clip a stand-in named after its field.
struct Drive {
  // The order matters: the backend and ground exist before the vehicle, and all clips are assigned
  // before the first frame runs, so the sounds never update half set up.
  explicit Drive(bool terrain = true, const std::string& biome = "", bool heard = true) {
    // A null backend that says it is heard (the sounds rest while nobody listens), or not.
    null = dynamic_cast<NullAudioBackend*>(
        &AudioSystem::Install(engine,
                              std::make_unique<NullAudioBackend>(engine.time_source(), heard))
             .backend());
    GameObject* ground = engine.CreateGameObject("Ground");
    if (terrain) {
      // The height field extends from its corner, so it is shifted to put the vehicle's spawn
      // point well inside it and not on its edge.
      ground->transform().set_position({-40, 0, -40});
      auto* t = ground->AddComponent<TerrainCollider>();
      t->set_resolutionX(81);
      t->set_resolutionZ(81);
      t->set_heights(std::vector<float>(81 * 81, 0.0f));
    } else {
      // The box is 1 thick and centred at -0.5, so its top is at height 0, level with the height
      // field.
      ground->transform().set_position({0, -0.5f, 0});
      ground->AddComponent<BoxCollider>()->set_size({80, 1, 80});
    }
    if (!biome.empty()) engine.CreateGameObject("Look")->AddComponent<WorldLook>()->biome = biome;
    vehicle = TestVehicle::Create(engine, {0, TestVehicle::kRideHeight + 0.05f, 0});
    sounds = vehicle.root->AddComponent<VehicleSounds>();
    // This order must match the loop indices of VehicleSounds: the six grounds in Ground order,
    // then scrub and skid. The tests look up the expected clip here by the same index.
    loops = {Clip("grass"), Clip("gravel"), Clip("mud"),   Clip("snow"),
             Clip("sand"),  Clip("water"),  Clip("scrub"), Clip("skid")};
    sounds->grassLoop = loops[0], sounds->gravelLoop = loops[1], sounds->mudLoop = loops[2];
    sounds->snowLoop = loops[3], sounds->sandLoop = loops[4], sounds->waterLoop = loops[5];
    sounds->scrubLoop = loops[6], sounds->skidLoop = loops[7];
    sounds->impactLight = Clip("impactLight");
    sounds->impactHeavy = Clip("impactHeavy");
    sounds->landingClip = Clip("landing");
    sounds->splashClip = Clip("splash");

    Steps(40);  // settled on its springs
  }
  void Steps(int n) { engine.RunFrames(n, kStep); }
  // The gain a loop (by VehicleSounds index) is heard at: 0 while it is not playing.
  float Heard(int loop) const {
    // The playing check comes first, so a gain left on a stopped voice is not counted as heard.
    const AudioVoice v = sounds->loopVoice(loop);
    return null->IsPlaying(v) ? null->gain(v) : 0.0f;
  }
  // The loop heard loudest now, or -1 when all are silent.
  int Loudest() const {
    // The strict comparison in the loop means a gain of 0 never replaces -1, and the lower index
    // wins a tie.
    int best = -1;
    float gain = 0;
    for (int i = 0; i < VehicleSounds::kGrounds + 2; ++i)
      if (Heard(i) > gain) best = i, gain = Heard(i);
    return best;
  }
  // Empty both when no shot has been played and when the last one has ended, so callers must look
  // while the clip is still running.
  std::string LastShot() const {
    const AudioClip* c = null->clip(sounds->lastShot());
    return c && null->IsPlaying(sounds->lastShot()) ? c->name() : "";
  }
  GameObject* Patch(const std::string& name, float body_drag, bool water) {
    GameObject* o = engine.CreateGameObject(name);
    auto* p = o->AddComponent<GroundPatch>();
    p->water = water;
    // With size as full lengths, the patch runs from z = -5 to 25. The vehicle starts on it and,
    // coasting at 8 m/s for 1.2 s, covers at most 9.6 m, so all wheels stay on it.
    p->center = {0, 0, 10};
    p->size = {20, 4, 30};
    p->bodyDrag = body_drag;
    return o;
  }

  // Declared first so that it is destroyed last, after the members that refer to its objects.
  Engine engine;
  TestVehicle vehicle;
  VehicleSounds* sounds = nullptr;
  std::vector<AudioClipPtr> loops;
  // Not owned: it points at the backend held by the engine's audio system.
  NullAudioBackend* null = nullptr;
};

TEST(VehicleSoundsDrive, TheGroundUnderTheWheelsPicksTheRollingLoop) {
  struct Case {
    const char* what;
    bool terrain;
    const char* biome;
    const char* patch;  // a GroundPatch over the drive, or none
    // Above zero in the mud and ford rows. The "Obstacles" row has zero, and there the biome's
    // snow must still win.
    float body_drag;
    Ground expected;
  };
  const Case cases[] = {
      {"plain terrain", true, "", nullptr, 0, Ground::kGrass},
      {"desert", true, "desert", nullptr, 0, Ground::kSand},
      {"snow", true, "snow", nullptr, 0, Ground::kSnow},
      {"mud patch", true, "", "Mud0", 0.5f, Ground::kMud},
      {"ford", true, "desert", "Water0", 0.5f, Ground::kWater},
      {"the biome's slippery ground", true, "snow", "Obstacles", 0, Ground::kSnow},
      {"a ramp, not terrain", false, "desert", nullptr, 0, Ground::kGravel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive d(c.terrain, c.biome);
    // Laid after the vehicle has settled but before it moves, so the run that follows is the first
    // to survey it.
    if (c.patch) d.Patch(c.patch, c.body_drag, c.expected == Ground::kWater);
    EXPECT_EQ(d.Loudest(), -1) << "standing still is silent";
    // Speed is given directly and not by throttle, so the wheels roll without spinning up.
    d.vehicle.body->set_velocity({0, 0, 8});
    d.Steps(60);
    const int g = static_cast<int>(c.expected);
    // All four wheels must agree on the ground, not just enough of them to make its loop the
    // loudest.
    EXPECT_EQ(d.sounds->survey().on[static_cast<size_t>(g)], 4);
    EXPECT_EQ(d.Loudest(), g);
    const AudioVoice v = d.sounds->loopVoice(g);
    EXPECT_EQ(d.null->clip(v), d.loops[static_cast<size_t>(g)].get());
    EXPECT_GT(d.null->pitch(v), VehicleSounds::RollingPitch(0));
    Vector3 at;
    // Fatal on failure, because the position read on the next line is only filled in when the
    // voice is positioned.
    ASSERT_TRUE(d.null->positioned(v, &at));
    EXPECT_LT((at - d.vehicle.root->transform().position()).magnitude(), 0.01f);
    // The splash from entering the ford can still be seen here because its 2.5 s clip outlasts the
    // 1.2 s drive.
    EXPECT_EQ(d.LastShot(), c.expected == Ground::kWater ? "splash" : "");
  }
}

TEST(VehicleSoundsDrive, NothingIsSurveyedOrPlayedWhileNobodyListens) {
  Drive d(true, "", false);
  // The same torque that makes the wheels spin loudly in the next test, so silence here comes from
  // the missing listener alone.
  d.vehicle.Drive(4000, 0, 0);
  d.Steps(30);
  // Zero wheels shows that the ground survey itself is skipped, not merely that its result is
  // muted.
  EXPECT_EQ(d.sounds->survey().wheels, 0);
  EXPECT_EQ(d.Loudest(), -1);
  for (float target : d.sounds->loopTargets()) EXPECT_EQ(target, 0);
}

TEST(VehicleSoundsDrive, WheelspinSkidsAndASidewaysSlideScrubs) {
  constexpr int kScrub = VehicleSounds::kGrounds, kSkid = VehicleSounds::kGrounds + 1;
  {
    Drive spin;
    // Halving the group gain separates two stages: loop targets are compared without the 0.5,
    // while gains read from the backend must include it.
    AudioSystem::Ensure(spin.engine).SetGroupGain(SoundGroup::kEffects, 0.5f);
    spin.vehicle.Drive(4000, 0, 0);
    spin.Steps(20);
    EXPECT_GT(spin.sounds->survey().forward, VehicleSounds::kSlipFull);
    const float skid = spin.sounds->loopTargets()[kSkid];
    EXPECT_NEAR(skid, VehicleSounds::kSlipFactor[0], 0.05f);  // full skid on grass
    EXPECT_GT(spin.Heard(kSkid), spin.Heard(kScrub));
    EXPECT_NEAR(spin.Heard(kSkid), skid * VehicleSounds::kSlipLevel * 0.5f, 0.03f);
    // Tyres spinning faster than the vehicle moves churn the ground as loud as their speed.
    EXPECT_GT(spin.sounds->survey().rolling, spin.sounds->survey().speed + 2);
    // Rolling gain is capped at 1, so the loudest possible here is kRollingLevel * 0.5; the loop
    // must be within 80% of that.
    EXPECT_GT(spin.Heard(static_cast<int>(Ground::kGrass)),
              0.8f * VehicleSounds::kRollingLevel * 0.5f);
  }
  Drive slide;
  slide.vehicle.body->set_velocity({7, 0, 0});
  // Looked at after only 0.1 s, while the vehicle is still sliding, since tyre grip soon uses up
  // the sideways speed.
  slide.Steps(5);
  EXPECT_GT(slide.sounds->loopTargets()[kScrub], 0.5f);
  EXPECT_GT(slide.Heard(kScrub), slide.Heard(kSkid));
  // Sound effects switched off: everything fades out and stops.
  GameDB::SFX_EN = false;
  slide.Steps(40);
  EXPECT_EQ(slide.Loudest(), -1);
  // A loop at gain 0 would also count as silent above, so this checks that the voices have really
  // stopped.
  for (int i = 0; i < VehicleSounds::kGrounds + 2; ++i)
    EXPECT_FALSE(slide.null->IsPlaying(slide.sounds->loopVoice(i)));
}

TEST(VehicleSoundsDrive, AJumpLandsWithAThudByItsAirTimeButTheSpawnDropDoesNot) {
  Drive d;
  EXPECT_EQ(d.sounds->lastShot(), 0u) << "settling at spawn is no landing";
  // A short hop is no landing either.
  d.vehicle.root->transform().set_position(d.vehicle.root->transform().position() +
                                           Vector3{0, 0.1f, 0});
  // A 0.1 m drop lasts about 0.14 s under normal gravity, which must stay below the shortest air
  // time that counts.
  d.Steps(30);
  EXPECT_EQ(d.sounds->lastShot(), 0u);
  d.vehicle.root->transform().set_position(d.vehicle.root->transform().position() +
                                           Vector3{0, 2.5f, 0});
  d.vehicle.body->set_velocity({});
  // One frame at a time, so the shot is examined in the frame it starts; the limit of 100 frames
  // ends the loop after 2 s if no landing is heard. The 2.5 m fall takes about 0.71 s.
  for (int i = 0; i < 100 && d.sounds->lastShot() == 0; ++i) d.Steps(1);
  EXPECT_EQ(d.LastShot(), "landing");
  // About 0.7 s in the air.
  EXPECT_NEAR(d.null->gain(d.sounds->lastShot()), VehicleSounds::LandingGain(0.7f), 0.08f);
}

TEST(VehicleSoundsDrive, KnocksOnTheBodyPlayByTheirStrength) {
  struct Case {
    float speed;
    const char* clip;
  };
  for (const Case& c : {Case{1.2f, "impactLight"}, Case{9, "impactHeavy"}}) {
    SCOPED_TRACE(c.clip);
    Drive d(false);
    GameObject* wall = d.engine.CreateGameObject("Wall");
    // The wall stands on the ground with its near face at z = 3.5, so the vehicle has a short run
    // before contact.
    wall->transform().set_position({0, 1, 4});
    wall->AddComponent<BoxCollider>()->set_size({10, 2, 1});
    d.vehicle.body->set_velocity({0, 0, c.speed});
    for (int i = 0; i < 100 && d.sounds->lastShot() == 0; ++i) d.Steps(1);
    EXPECT_EQ(d.LastShot(), c.clip);
    // The wall has no rigidbody, so the expected impulse is simply speed times vehicle mass. The
    // wide tolerance below leaves room for speed lost on the way.
    const float expected = VehicleSounds::ImpactGain(c.speed * TestVehicle::kMass);
    EXPECT_NEAR(d.null->gain(d.sounds->lastShot()), expected, 0.15f);
  }
}

// The generated clips, decoded as a playing backend decodes them.
std::vector<double> Decode(const std::string& file) {
  std::string error;
  const auto path = std::filesystem::path(RL_BUILD_CONTENT_DIR) / "sounds" / file;
  if (path.extension() == ".wav") {  // the engine's loops
    AudioClipPtr clip = AudioClip::LoadWav(path, &error);
    EXPECT_TRUE(clip) << error;
    // The expectation above does not stop the function, so a failed load returns an empty list and
    // the caller's size assertion ends the test.
    if (!clip) return {};
    EXPECT_EQ(clip->channels(), 1);
    std::vector<double> out(clip->data().begin(), clip->data().end());
    // Scales 16-bit samples to the range -1 up to just under 1.
    for (double& v : out) v /= 32768.0;
    return out;
  }
  std::unique_ptr<VorbisStream> s = VorbisStream::Open(path, &error);
  EXPECT_TRUE(s) << error;
  if (!s) return {};
  EXPECT_EQ(s->channels(), 1);
  EXPECT_GE(s->frequency(), 22050);
  std::vector<int16_t> pcm(static_cast<size_t>(s->frames()));
  // Cut to the number of frames actually decoded, so a short read leaves no trailing zeros to be
  // mistaken for silence. One sample per frame holds because the clips are mono.
  pcm.resize(static_cast<size_t>(s->Read(pcm.data(), static_cast<int>(pcm.size()))));
  std::vector<double> out(pcm.begin(), pcm.end());
  for (double& v : out) v /= 32768.0;
  return out;
}

// Covers from up to but not including to; the range must not be empty, or the division is by zero.
double Rms(const std::vector<double>& v, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += v[i] * v[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(VehicleSoundClips, LoopsAreHeardAndJoinWithoutAClick) {
  for (const char* file :
       {"roll_grass.ogg", "roll_gravel.ogg", "roll_mud.ogg", "roll_snow.ogg", "roll_sand.ogg",
        "roll_water.ogg", "tyre_scrub.ogg", "tyre_skid.ogg", "engine_idle.wav", "engine_low.wav",
        "engine_mid.wav", "engine_high.wav"}) {
    SCOPED_TRACE(file);
    const std::vector<double> s = Decode(file);
    // Also guarantees that each edge window below holds at least 100 samples.
    ASSERT_GT(s.size(), 2000u);
    const size_t n = s.size(), edge = n / 20;  // 100 ms of a 2 s loop
    const double whole = Rms(s, 0, n);
    EXPECT_GT(whole, 0.05);
    // No fade at either end: the level runs on through the join.
    EXPECT_GT(Rms(s, 0, edge), whole * 0.5);
    EXPECT_GT(Rms(s, n - edge, n), whole * 0.5);
    // The step across the join is no bigger than steps inside the clip.
    std::vector<double> steps;
    for (size_t i = 1; i < n; ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    // The limit is the 99.9th percentile of the steps, not the largest, so one stray jump inside
    // the clip cannot excuse a click. With 44100 samples, 44 of the 44099 steps lie above it.
    EXPECT_LE(std::fabs(s.front() - s.back()), steps[steps.size() * 999 / 1000]);
  }
}

TEST(VehicleSoundClips, OneShotsStartAtOnceAndEndInSilence) {
  for (const char* file :
       {"impact_light.ogg", "impact_heavy.ogg", "landing.ogg", "splash.ogg", "ui_click.ogg"}) {
    SCOPED_TRACE(file);
    const std::vector<double> s = Decode(file);
    // Keeps the tail window below, a fiftieth of the clip, at ten samples or more.
    ASSERT_GT(s.size(), 500u);
    double peak = 0;
    size_t peak_at = 0;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::fabs(s[i]) > peak) peak = std::fabs(s[i]), peak_at = i;
    EXPECT_GT(peak, 0.3);
    // 2205 samples are 100 ms at 22050 Hz; at a higher rate the same count is a shorter time, so
    // the check only gets stricter.
    EXPECT_LT(peak_at, 22050u / 10) << "the hit is in its first 100 ms";
    // The last 2% of the clip must average under 5% of the peak, for example below 0.03 for a peak
    // of 0.6, so the sound does not end in a click.
    EXPECT_LT(Rms(s, s.size() - s.size() / 50, s.size()), peak * 0.05);
    // At most 1.5 s at 22050 Hz.
    EXPECT_LT(s.size(), 22050u * 3 / 2);
  }
}

}  // namespace
}  // namespace rl
