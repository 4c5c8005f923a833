#include "platform/backend/sdl/openal_audio_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

constexpr int kRate = 44100;

// Exactly 220 cycles in one second, so the loop joins without a click.
AudioClipPtr Sine220() {
  std::vector<int16_t> s(kRate);
  for (int i = 0; i < kRate; ++i)
    s[static_cast<size_t>(i)] =
        static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * 220 * i / kRate));
  return AudioClip::Create("sine220", 1, kRate, std::move(s));
}

struct Measured {
  double rms = 0;  // of the left channel, full scale 1
  double hz = 0;   // from rising zero crossings
};

Measured Measure(const std::vector<int16_t>& stereo) {
  Measured m;
  const size_t frames = stereo.size() / 2;
  double sum = 0;
  int rising = 0;
  size_t first = 0, last = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double v = stereo[2 * i] / 32768.0;
    sum += v * v;
    if (i > 0 && stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0) {
      if (rising == 0) first = i;
      last = i;
      ++rising;
    }
  }
  m.rms = std::sqrt(sum / static_cast<double>(frames));
  if (rising > 1)
    m.hz = (rising - 1) * static_cast<double>(kRate) / static_cast<double>(last - first);
  return m;
}

struct LoopbackFixture : ::testing::Test {
  Engine engine;
  OpenALAudioBackend* mixer = nullptr;
  void SetUp() override {
    std::string error;
    std::unique_ptr<OpenALAudioBackend> loopback =
        OpenALAudioBackend::CreateLoopback(kRate, &error);
    ASSERT_TRUE(loopback) << error;
    mixer = loopback.get();
    AudioSystem::Install(engine, std::move(loopback));
  }
  std::vector<int16_t> Render(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(mixer->RenderSamples(out.data(), frames));
    return out;
  }
};

TEST_F(LoopbackFixture, APlayingSourceIsHeardAndDoublingThePitchDoublesTheFrequency) {
  auto* source = engine.CreateGameObject("speaker")->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->loop = true;
  source->set_clip(Sine220());

  EXPECT_LT(Measure(Render(4410)).rms, 1e-4);  // nothing plays yet
  source->Play();
  Render(2205);  // let the mixer's start-up ramp pass
  const Measured normal = Measure(Render(kRate / 2));
  EXPECT_GT(normal.rms, 0.05);
  EXPECT_NEAR(normal.hz, 220, 2);

  source->set_pitch(2);
  Render(2205);
  const Measured doubled = Measure(Render(kRate / 2));
  EXPECT_GT(doubled.rms, 0.05);
  EXPECT_NEAR(doubled.hz / normal.hz, 2.0, 0.02);

  source->set_volume(0.25f);
  Render(2205);
  EXPECT_NEAR(Measure(Render(kRate / 4)).rms / doubled.rms, 0.25, 0.03);
  mixer->SetMasterGain(0.5f);  // the player's volume scales every source again
  Render(2205);
  EXPECT_NEAR(Measure(Render(kRate / 4)).rms / doubled.rms, 0.125, 0.02);
  source->Stop();
  Render(2205);
  EXPECT_LT(Measure(Render(4410)).rms, 1e-4);
}

TEST_F(LoopbackFixture, AnUnloopedClipEndsByItself) {
  auto* source = engine.CreateGameObject("speaker")->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->set_clip(Sine220());
  source->Play();
  Render(kRate / 2);
  EXPECT_TRUE(source->isPlaying());
  Render(kRate / 2 + 2048);
  EXPECT_FALSE(source->isPlaying());
}

// Music plays from the file as it is decoded, a few buffers ahead, refilled once a frame: it
// keeps sounding past what was decoded at the start, comes round to its beginning when it
// loops, and Stop silences it.
TEST_F(LoopbackFixture, StreamedMusicKeepsPlayingAndLoopsRoundItsEnd) {
  std::string error;
  const AudioClipPtr music = AudioClip::OpenStream(
      std::filesystem::path(RL_BUILD_CONTENT_DIR) / "sounds/music_menu.ogg", &error);
  ASSERT_TRUE(music) << error;
  auto* source = engine.CreateGameObject("music")->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->loop = true;
  source->set_clip(music);
  source->Play();
  constexpr int kFrame = kRate / 30;  // one game frame of mixing
  const int frames = static_cast<int>((music->length() + 3) * 30);
  int quiet_seconds = 0;
  double second_sum = 0;
  for (int f = 1; f <= frames; ++f) {
    const std::vector<int16_t> mixed = Render(kFrame);
    mixer->Update();
    second_sum += Measure(mixed).rms;
    if (f % 30 == 0) {
      if (second_sum / 30 < 0.005) ++quiet_seconds;
      second_sum = 0;
    }
  }
  EXPECT_EQ(quiet_seconds, 0);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_GT(source->time(), 1.0f);  // round the loop: 3 s past its start
  EXPECT_LT(source->time(), 5.0f);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  Render(2205);
  EXPECT_LT(Measure(Render(4410)).rms, 1e-4);
}

TEST(OpenALAudioBackendTest, AMissingDeviceMeansSilenceNotAFailure) {
  Engine engine;
  ScopedLogCapture log;
  std::unique_ptr<AudioBackend> backend =
      OpenALAudioBackend::CreateOrNull(engine.time_source(), "no such sound device");
  ASSERT_TRUE(backend);
  EXPECT_TRUE(backend->silent());
  EXPECT_TRUE(log.sink().Contains("running silent"));
  // The default device exists or not depending on the machine; either way a backend comes back.
  EXPECT_TRUE(OpenALAudioBackend::CreateOrNull(engine.time_source()));
  AudioSystem::Install(engine, std::move(backend));
  auto* source = engine.CreateGameObject("speaker")->AddComponent<AudioSource>();
  source->set_clip(Sine220());
  source->Play();
  engine.RunFrames(3);
  EXPECT_TRUE(source->isPlaying());
}

}  // namespace
}  // namespace rl

namespace rl {
namespace {

double ChannelRms(const std::vector<int16_t>& stereo, int channel) {
  double sum = 0;
  for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2)
    sum += (stereo[i] / 32768.0) * (stereo[i] / 32768.0);
  return std::sqrt(sum / static_cast<double>(stereo.size() / 2));
}

// A placed voice is heard from where it is, seen from the listener in the game's axes (+X to the
// right of a listener facing +Z), and fades with distance past the full-gain distance.
TEST_F(LoopbackFixture, APlacedVoicePansToItsSideAndFadesWithDistance) {
  const AudioVoice voice = mixer->CreateVoice();
  mixer->SetClip(voice, Sine220());
  mixer->SetLooping(voice, true);
  mixer->SetListener({10, 0, 10}, {0, 0, 1}, {0, 1, 0});
  const auto heard = [&](const Vector3& at) {
    mixer->SetPosition(voice, at);
    Render(4410);  // past the mixer's ramp to the new place
    const std::vector<int16_t> mixed = Render(kRate / 4);
    return std::pair{ChannelRms(mixed, 0), ChannelRms(mixed, 1)};
  };
  mixer->Play(voice);
  const auto [right_l, right_r] = heard({14, 0, 10});
  EXPECT_GT(right_r, 2 * right_l);
  const auto [left_l, left_r] = heard({6, 0, 10});
  EXPECT_GT(left_l, 2 * left_r);
  // Turned round, the same place is on the other side.
  mixer->SetListener({10, 0, 10}, {0, 0, -1}, {0, 1, 0});
  const auto [turned_l, turned_r] = heard({6, 0, 10});
  EXPECT_GT(turned_r, 2 * turned_l);
  // Ahead within the full-gain distance, and ten times as far.
  const auto [near_l, near_r] = heard({10, 0, 10 - OpenALAudioBackend::kFullGainDistance * 0.5f});
  const auto [far_l, far_r] = heard({10, 0, 10 - OpenALAudioBackend::kFullGainDistance * 10});
  EXPECT_NEAR((far_l + far_r) / (near_l + near_r), 0.1, 0.03);
  mixer->DestroyVoice(voice);
}

}  // namespace
}  // namespace rl
