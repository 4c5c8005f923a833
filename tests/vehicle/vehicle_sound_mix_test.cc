// What a player hears, measured instead of guessed: a whole challenge level driven hard by the
// reckless autopilot with the generated engine, tyre, knock and music clips, mixed by OpenAL
// Soft's loopback device frame by frame, once with everything and at once as stems (engine
// alone, rolling alone, tyre slip alone, music alone) on devices of their own. The mix must never
// clip, the rolling must sit under the engine and a slide must be louder than the roll under it.
// (The loops' joins are checked clip by clip in vehicle_sounds_test.)

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "garage/game_db.h"
#include "level_gen/level_drive.h"
#include "level_gen/level_scene.h"
#include "levels/scene_loader.h"
#include "platform/audio/audio_system.h"
#include "platform/backend/sdl/openal_audio_backend.h"
#include "platform/engine/scene_manager.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

constexpr int kRate = 22050;
constexpr float kFrame = 0.02f;
constexpr int kFramesPerUpdate = 441;  // kFrame at kRate

// What a voice plays, from its clip's name.
enum class Part { kEngine, kRolling, kSlip, kShot, kMusic, kOther };

Part PartOf(const AudioClip* clip) {
  if (!clip) return Part::kOther;
  const std::string& n = clip->name();
  if (n.find("engine_") != std::string::npos) return Part::kEngine;
  if (n.find("roll_") != std::string::npos) return Part::kRolling;
  if (n.find("tyre_") != std::string::npos) return Part::kSlip;
  if (n.find("music_") != std::string::npos) return Part::kMusic;
  for (const char* shot : {"impact_", "landing", "splash"})
    if (n.find(shot) != std::string::npos) return Part::kShot;
  return Part::kOther;
}

// Plays everything the game plays on several loopback mixers at once: mixer 0 hears every voice,
// each other one only the voices of its part. Once a frame (Update, after the game's updates) each
// mixes the frame's samples into its track.
class StemRecorder final : public AudioBackend {
 public:
  static constexpr std::array<int, 5> kStems = {
      -1, static_cast<int>(Part::kEngine), static_cast<int>(Part::kRolling),
      static_cast<int>(Part::kSlip), static_cast<int>(Part::kMusic)};

  bool Open(std::string* error) {
    for (auto& m : mixers_)
      if (!(m = OpenALAudioBackend::CreateLoopback(kRate, error))) return false;
    return true;
  }
  const std::vector<std::int16_t>& track(size_t stem) const { return tracks_[stem]; }

  AudioVoice CreateVoice() override {
    const AudioVoice id = next_++;
    Voice& v = voices_[id];
    for (size_t m = 0; m < mixers_.size(); ++m) v.ids[m] = mixers_[m]->CreateVoice();
    return id;
  }
  void DestroyVoice(AudioVoice voice) override {
    Each(voice, [](OpenALAudioBackend& m, AudioVoice id) { m.DestroyVoice(id); });
    voices_.erase(voice);
  }
  void SetClip(AudioVoice voice, AudioClipPtr clip) override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.part = PartOf(clip.get());
    Each(voice, [&](OpenALAudioBackend& m, AudioVoice id) { m.SetClip(id, clip); });
    SetGain(voice, it->second.gain);
  }
  void Play(AudioVoice voice) override {
    Each(voice, [](OpenALAudioBackend& m, AudioVoice id) { m.Play(id); });
  }
  void Stop(AudioVoice voice) override {
    Each(voice, [](OpenALAudioBackend& m, AudioVoice id) { m.Stop(id); });
  }
  void SetLooping(AudioVoice voice, bool loop) override {
    Each(voice, [&](OpenALAudioBackend& m, AudioVoice id) { m.SetLooping(id, loop); });
  }
  void SetGain(AudioVoice voice, float gain) override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.gain = gain;
    const int part = static_cast<int>(it->second.part);
    for (size_t m = 0; m < mixers_.size(); ++m)
      mixers_[m]->SetGain(it->second.ids[m], kStems[m] < 0 || kStems[m] == part ? gain : 0.0f);
  }
  void SetPitch(AudioVoice voice, float pitch) override {
    Each(voice, [&](OpenALAudioBackend& m, AudioVoice id) { m.SetPitch(id, pitch); });
  }
  bool IsPlaying(AudioVoice voice) const override {
    auto it = voices_.find(voice);
    return it != voices_.end() && mixers_[0]->IsPlaying(it->second.ids[0]);
  }
  float PlaybackTime(AudioVoice voice) const override {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : mixers_[0]->PlaybackTime(it->second.ids[0]);
  }
  void SetPosition(AudioVoice voice, const Vector3& world) override {
    Each(voice, [&](OpenALAudioBackend& m, AudioVoice id) { m.SetPosition(id, world); });
  }
  void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) override {
    for (auto& m : mixers_) m->SetListener(position, forward, up);
  }
  void SetMasterGain(float gain) override {
    for (auto& m : mixers_) m->SetMasterGain(gain);
  }
  void Update() override {
    for (size_t m = 0; m < mixers_.size(); ++m) {
      mixers_[m]->Update();
      std::vector<std::int16_t>& t = tracks_[m];
      const size_t at = t.size();
      t.resize(at + 2 * kFramesPerUpdate);
      mixers_[m]->RenderSamples(t.data() + at, kFramesPerUpdate);
    }
  }
  bool silent() const override { return false; }
  std::string_view name() const override { return "stems"; }

 private:
  struct Voice {
    std::array<AudioVoice, kStems.size()> ids{};
    Part part = Part::kOther;
    float gain = 1;
  };
  template <class F>
  void Each(AudioVoice voice, F&& f) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    for (size_t m = 0; m < mixers_.size(); ++m) f(*mixers_[m], it->second.ids[m]);
  }

  std::array<std::unique_ptr<OpenALAudioBackend>, kStems.size()> mixers_;
  std::array<std::vector<std::int16_t>, kStems.size()> tracks_;
  std::map<AudioVoice, Voice> voices_;
  AudioVoice next_ = 1;
};

// Loudness of a track in windows, full scale 1, both channels.
std::vector<double> WindowRms(const std::vector<std::int16_t>& stereo, size_t window_frames) {
  std::vector<double> out;
  for (size_t at = 0; at + 2 * window_frames <= stereo.size(); at += 2 * window_frames) {
    double sum = 0;
    for (size_t i = at; i < at + 2 * window_frames; ++i) {
      const double v = stereo[i] / 32768.0;
      sum += v * v;
    }
    out.push_back(std::sqrt(sum / static_cast<double>(2 * window_frames)));
  }
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

class SoundMixTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    // The real engine loops and music in place of the fixture's short stand-ins.
    namespace fs = std::filesystem;
    const fs::path built = fs::path(RL_BUILD_CONTENT_DIR) / "sounds";
    const fs::path sounds = settings().content_dir / "sounds";
    for (const auto& entry : fs::directory_iterator(built)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("engine_", 0) != 0 && name.rfind("music_", 0) != 0) continue;
      fs::remove(sounds / name);
      fs::create_symlink(entry.path(), sounds / name);
    }
  }
};

TEST_F(SoundMixTest, AHardDriveThroughALevelNeverClipsAndEachSoundSitsAtItsLevel) {
  std::string error;
  auto recorder = std::make_unique<StemRecorder>();
  if (!recorder->Open(&error)) GTEST_SKIP() << "no OpenAL loopback device: " << error;
  StemRecorder* stems = recorder.get();
  AudioSystem::Install(engine(), std::move(recorder));
  constexpr int kLevel = 58;  // swamp: mud, a ford, logs and rocks
  engine().scenes().Register(SceneLoader::LevelSceneName(kLevel), levels::LevelScene(kLevel));
  const levels::LevelDrive run = levels::DriveLevelRecklessly(engine(), kLevel, 90, kFrame);
  ASSERT_GT(run.game_seconds, 10) << run.failure;

  const std::vector<std::int16_t>& mix = stems->track(0);
  ASSERT_EQ(mix.size(), stems->track(1).size());
  int peak = 0;
  long clipped = 0;
  for (std::int16_t s : mix) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    clipped += std::abs(static_cast<int>(s)) >= 32767;
  }
  EXPECT_EQ(clipped, 0);
  EXPECT_LT(peak, 32768 * 0.9) << "no headroom left";

  const size_t window = kRate / 4;
  const std::vector<double> all = WindowRms(mix, window),
                            engine = WindowRms(stems->track(1), window),
                            rolling = WindowRms(stems->track(2), window),
                            slip = WindowRms(stems->track(3), window),
                            music = WindowRms(stems->track(4), window);
  EXPECT_GT(Median(all), 0.03) << "the drive is heard";
  EXPECT_GT(Median(engine), 0.02) << "the engine is heard all the way";
  // The music sits under the engine, clearly heard but never level with it.
  EXPECT_LT(Median(music), Median(engine) * 0.7) << "the music is as loud as the engine";
  EXPECT_GT(Median(music), Median(engine) * 0.2) << "the music is lost under the engine";
  // Rolling under the engine wherever the tyres roll.
  std::vector<double> roll_to_engine;
  std::vector<std::pair<double, double>> slides;  // tyre noise heard, and the roll under it
  for (size_t i = 0; i < all.size(); ++i) {
    if (rolling[i] > 0.003) roll_to_engine.push_back(rolling[i] / std::max(engine[i], 1e-6));
    if (slip[i] > 0.01 && rolling[i] > 0.003) slides.push_back({slip[i], rolling[i]});
  }
  ASSERT_GT(roll_to_engine.size(), all.size() / 2) << "the tyres roll most of the way";
  const double below =
      static_cast<double>(std::count_if(roll_to_engine.begin(), roll_to_engine.end(),
                                        [](double r) { return r < 1; })) /
      static_cast<double>(roll_to_engine.size());
  EXPECT_GT(below, 0.9) << "rolling louder than the engine in " << (1 - below) * 100 << "%";
  EXPECT_LT(Median(roll_to_engine), 0.8);
  EXPECT_GT(Median(roll_to_engine), 0.1) << "rolling lost under the engine";
  // A hard drive slides, and its hardest slides (the loudest quarter of the windows with tyre
  // noise) are clearly heard over their roll.
  ASSERT_GE(slides.size(), 12u) << "no slide in a reckless drive";
  std::sort(slides.rbegin(), slides.rend());
  std::vector<double> slip_to_roll;
  for (size_t i = 0; i < slides.size() / 4; ++i)
    slip_to_roll.push_back(slides[i].first / slides[i].second);
  EXPECT_GT(Median(slip_to_roll), 1.4);
  EXPECT_LT(slides.front().first, Median(engine) * 1.5) << "a slide drowns the engine";
  std::printf(
      "mix of %.1f s: peak %.3f, median rms %.3f; engine %.3f, music %.3f; rolling/engine %.2f "
      "over %zu windows; hardest slides/rolling %.2f over %zu\n",
      run.game_seconds, peak / 32768.0, Median(all), Median(engine), Median(music),
      Median(roll_to_engine), roll_to_engine.size(), Median(slip_to_roll), slip_to_roll.size());
}

}  // namespace
}  // namespace rl::testing
