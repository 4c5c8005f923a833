/*
 * Checks how an engine's rpm becomes the gain and pitch of four looping layers, by reading back
 * what reached a silent backend. The fixture installs that backend before it creates the object,
 * then leaves the object switched off with its clips set. A test can therefore change clips or
 * volume before SetActive(true) starts the voices. From then on, values written to the component
 * are looked for in the backend after a frame, except where switching on or off must act at once.
 */
#include "platform/audio/engine_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

AudioClipPtr Loop() {
  return AudioClip::Create("loop", 1, 8000, std::vector<int16_t>(8000, 100));
}

struct EngineSoundFixture : ::testing::Test {
  Engine engine;
  // A null backend that says it is heard, so the mix is worked out as for a speaker.
  NullAudioBackend* null = dynamic_cast<NullAudioBackend*>(
      &AudioSystem::Install(engine, std::make_unique<NullAudioBackend>(engine.time_source(), true))
           .backend());
  GameObject* car = engine.CreateGameObject("sound");
  // Members initialise in the order they are declared, so this must stay below engine, null and
  // car.
  EngineSound* sound = [this] {
    car->SetActive(false);  // clips first, as a template would give them
    auto* s = car->AddComponent<EngineSound>();
    s->idleClip = Loop();
    s->lowClip = Loop();
    s->midClip = Loop();
    s->highClip = Loop();
    return s;
  }();
  NullAudioBackend& backend() { return *null; }
};

TEST_F(EngineSoundFixture, RpmMapsToEachLoopsPitchAndGainAsTheBackendSees) {
  car->SetActive(true);
  const float c = std::cos(mathf::kPi / 4);
  // Arrays run idle, low, mid, high. The rows imply reference speeds of 900, 2500, 4500 and 6500
  // rpm, with pitch being rpm over reference held to 0.5..2: at 2500 rpm the idle loop would need
  // 2.78 and gets 2.
  struct Case {
    float rpm;
    float gain[4];
    float pitch[4];
  };
  const Case cases[] = {
      {900, {1, 0, 0, 0}, {1, 0.5f, 0.5f, 0.5f}},
      {450, {0.5f, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},  // winding down: fades
      {0, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {1700, {c, c, 0, 0}, {1700.0f / 900, 0.68f, 0.5f, 0.5f}},  // half way idle..low
      {2500, {0, 1, 0, 0}, {2, 1, 2500.0f / 4500, 0.5f}},
      {5500, {0, 0, c, c}, {2, 2, 5500.0f / 4500, 5500.0f / 6500}},
      {7000, {0, 0, 0, 1}, {2, 2, 7000.0f / 4500, 7000.0f / 6500}},
  };
  for (const Case& k : cases) {
    sound->currentRpm = k.rpm;
    engine.Frame(0.02f);
    for (int i = 0; i < EngineSound::kLayers; ++i) {
      EXPECT_NEAR(backend().gain(sound->voice(i)), k.gain[i], 1e-5f) << k.rpm << " layer " << i;
      EXPECT_NEAR(backend().pitch(sound->voice(i)), k.pitch[i], 1e-5f) << k.rpm << " layer " << i;
      // Layers at zero gain must keep playing too.
      EXPECT_TRUE(backend().IsPlaying(sound->voice(i)));
    }
  }
  EXPECT_FLOAT_EQ(sound->currentRpm, 7000);  // written and read back as is
}

TEST_F(EngineSoundFixture, TheLoopsAreHeardFromTheObjectAsItMoves) {
  car->transform().set_position({3, 1, -2});
  car->SetActive(true);
  for (const Vector3& to : {Vector3{3, 1, -2}, Vector3{40, 2, 15}}) {
    car->transform().set_position(to);
    engine.Frame(0.02f);
    for (int i = 0; i < EngineSound::kLayers; ++i) {
      Vector3 at;
      ASSERT_TRUE(backend().positioned(sound->voice(i), &at)) << "layer " << i;
      EXPECT_LT((at - to).magnitude(), 1e-5f) << "layer " << i;
    }
  }
}

// Neighbours are the layers that have clips: 3700 rpm is half way from 900 to 6500, so idle and
// high each get cos(45°) times the volume, about 0.354.
TEST_F(EngineSoundFixture, MissingLayersAreSkippedAndVolumeScalesTheMix) {
  sound->lowClip = nullptr;
  sound->midClip = nullptr;
  sound->volume = 0.5f;
  const auto mix = sound->Mix((900 + 6500) / 2.0f);
  const float c = std::cos(mathf::kPi / 4);
  EXPECT_NEAR(mix[0].gain, 0.5f * c, 1e-5f);
  EXPECT_FLOAT_EQ(mix[1].gain, 0);
  EXPECT_FLOAT_EQ(mix[2].gain, 0);
  EXPECT_NEAR(mix[3].gain, 0.5f * c, 1e-5f);
}

TEST_F(EngineSoundFixture, SwitchingTheObjectOffAndOnStopsAndRestartsTheLoops) {
  EXPECT_FALSE(backend().IsPlaying(sound->voice(0)));  // never enabled yet: no voices
  car->SetActive(true);
  engine.Frame(0.02f);
  for (int i = 0; i < EngineSound::kLayers; ++i) EXPECT_TRUE(backend().IsPlaying(sound->voice(i)));
  car->SetActive(false);
  // No frame runs between the switch and this check, so the voices must stop inside SetActive
  // itself.
  for (int i = 0; i < EngineSound::kLayers; ++i) EXPECT_FALSE(backend().IsPlaying(sound->voice(i)));
  sound->currentRpm = 2500;
  car->SetActive(true);  // the mix is right from the first sample
  EXPECT_FLOAT_EQ(backend().gain(sound->voice(1)), 1);
  EXPECT_TRUE(backend().IsPlaying(sound->voice(1)));
}

}  // namespace
}  // namespace rl
