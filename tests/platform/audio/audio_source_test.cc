/*
 * Drives an AudioSource through engine frames and reads the outcome from the null backend, which
 * keeps voices, gains and pitches without a sound device. The fixture tests step time in fixed
 * frames, so the end of a clip falls between two known frame counts. The scene test instead writes
 * a real WAV into a temporary content directory and lets the scene builder load it by path.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "core/log.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// Mono, so the sample count is seconds times rate: 0.5 s at 8000 Hz gives 4000 samples.
AudioClipPtr Tone(float seconds, int rate = 8000) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(8000 * std::sin(0.3 * i));
  return AudioClip::Create("tone", 1, rate, std::move(s));
}

constexpr float kDt = 0.05f;

// Members are initialised in declaration order: the object needs the engine and the source needs
// the object, so they must stay in this sequence.
struct SourceFixture : ::testing::Test {
  Engine engine;
  GameObject* object = engine.CreateGameObject("speaker");
  AudioSource* source = [this] {
    auto* s = object->AddComponent<AudioSource>();
    s->playOnAwake = false;
    return s;
  }();
  // Null when the engine runs on another kind of backend, so callers assert on it before use.
  NullAudioBackend* backend() {
    return dynamic_cast<NullAudioBackend*>(&AudioSystem::Ensure(engine).backend());
  }
};

TEST_F(SourceFixture, AClipPlaysForItsLengthOverPitchUnlessLooped) {
  source->set_clip(Tone(1.0f));
  source->Play();
  engine.RunFrames(19, kDt);  // 0.95 s
  EXPECT_TRUE(source->isPlaying());
  engine.RunFrames(2, kDt);
  EXPECT_FALSE(source->isPlaying());

  // At pitch 2 the one-second clip lasts 0.5 s: 9 frames reach 0.45 s, 11 frames reach 0.55 s.
  source->set_pitch(2);
  source->Play();  // from the start again
  engine.RunFrames(9, kDt);
  EXPECT_TRUE(source->isPlaying());
  engine.RunFrames(2, kDt);
  EXPECT_FALSE(source->isPlaying());

  source->loop = true;  // a plain field: reaches the backend at the frame's end
  source->Play();
  // 5 s at pitch 2 is ten passes through the clip.
  engine.RunFrames(100, kDt);
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SourceFixture, VolumeMuteAndPitchReachTheBackendAndDisablingStops) {
  source->set_clip(Tone(5.0f));
  // Plain fields set before Play, and no frame runs before the checks, so Play itself has to hand
  // them to the backend.
  source->volume = 0.4f;
  source->pitch = 1.5f;
  source->Play();
  NullAudioBackend* b = backend();
  ASSERT_TRUE(b);
  const AudioVoice v = 1;  // the only voice
  ASSERT_EQ(b->voiceCount(), 1);
  EXPECT_FLOAT_EQ(b->gain(v), 0.4f);
  EXPECT_FLOAT_EQ(b->pitch(v), 1.5f);
  source->set_mute(true);
  EXPECT_FLOAT_EQ(b->gain(v), 0.0f);

  object->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  {
    ScopedLogCapture log;
    source->Play();  // inactive: refused
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log.sink().Contains("cannot play"));
  }
  source->playOnAwake = true;
  object->SetActive(true);  // play-on-awake plays on every enable
  EXPECT_TRUE(source->isPlaying());
  engine.Destroy(object);
  engine.Frame(kDt);
  EXPECT_EQ(b->voiceCount(), 0);
}

TEST(AudioSourceScene, ClipFieldsLoadFromContentAndBadPathsRefuseTheScene) {
  const fs::path content = fs::temp_directory_path() / ("rl_audio_" + std::to_string(getpid()));
  fs::create_directories(content / "sounds");
  std::string error;
  ASSERT_TRUE(Tone(0.5f)->SaveWav(content / "sounds/beep.wav", &error)) << error;
  EngineSettings settings;
  // Must be set before the engine is constructed from these settings.
  settings.content_dir = content;
  Engine engine(settings);
  RegisterType<AudioSource>();

  const Json scene = Json::parse(R"({"objects": [
      {"name": "a", "components": [{"type": "AudioSource", "clip": "sounds/beep.wav",
                                     "loop": true}]},
      {"name": "b", "components": [{"type": "AudioSource", "clip": "sounds/beep.wav"}]}]})");
  std::vector<GameObject*> roots;
  ASSERT_TRUE(SceneBuilder(engine, "beeps").Build(scene, nullptr, &roots, &error)) << error;
  auto* a = roots[0]->GetComponent<AudioSource>();
  auto* b = roots[1]->GetComponent<AudioSource>();
  ASSERT_TRUE(a->clip);
  EXPECT_EQ(a->clip, b->clip);  // loaded once
  EXPECT_TRUE(a->isPlaying());  // play on awake
  EXPECT_FLOAT_EQ(a->clip->length(), 0.5f);

  for (const char* path : {"sounds/none.wav", "../outside.wav", "/etc/passwd"}) {
    Json bad = scene;
    // Just the first object's clip is spoiled; the second stays valid, so one bad path is enough
    // to refuse the whole scene.
    bad["objects"][0]["components"][0]["clip"] = path;
    error.clear();
    ScopedLogCapture log;
    EXPECT_FALSE(SceneBuilder(engine, "bad").Build(bad, nullptr, &roots, &error)) << path;
    EXPECT_NE(error.find("clip"), std::string::npos) << error;
  }
  fs::remove_all(content);
}

}  // namespace
}  // namespace rl
