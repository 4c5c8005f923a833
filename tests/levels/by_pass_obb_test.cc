#include "levels/by_pass_obb.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/game_app.h"
#include "core/handle.h"
#include "core/log.h"
#include "garage/game_db.h"
#include "garage/music_manager.h"
#include "levels/scene_loader.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60;

// Runs the real start-up and main scenes from a copy of the content folder, with the music
// tracks written as short tones (or left out) so the test does not depend on the build's
// generated sounds.
class StartupFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    std::string templ = (fs::temp_directory_path() / "rl-startup-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    fs::create_directories(root_ / "data");
    fs::copy(RL_CONTENT_DIR, root_ / "content", fs::copy_options::recursive);
  }
  void TearDown() override {
    engine_.reset();
    fs::remove_all(root_);
  }

  // The music the build made (Ogg Vorbis, streamed when played).
  void WriteTracks() {
    fs::create_directories(root_ / "content/sounds");
    for (const char* name : {"music_menu.ogg", "music_gameplay.ogg"})
      fs::copy_file(fs::path(RL_BUILD_CONTENT_DIR) / "sounds" / name,
                    root_ / "content/sounds" / name, fs::copy_options::overwrite_existing);
  }
  // The garage shows real vehicles, whose engine loops and tyre sounds the game cannot do
  // without.
  void WriteEngineSounds() {
    fs::create_directories(root_ / "content/sounds");
    for (const char* name : {"engine_idle", "engine_low", "engine_mid", "engine_high"}) {
      AudioClipPtr clip = AudioClip::Create(name, 1, 8000, std::vector<int16_t>(800, 500));
      std::string error;
      ASSERT_TRUE(clip->SaveWav(root_ / "content/sounds" / (std::string(name) + ".wav"), &error))
          << error;
    }
    for (const auto& entry : fs::directory_iterator(fs::path(RL_BUILD_CONTENT_DIR) / "sounds"))
      if (const std::string name = entry.path().filename().string();
          entry.path().extension() == ".ogg" && name.rfind("music_", 0) != 0)
        fs::copy_file(entry.path(), root_ / "content/sounds" / name,
                      fs::copy_options::overwrite_existing);
  }
  void StartGame() {
    WriteEngineSounds();
    EngineSettings settings;
    settings.data_dir = root_ / "data";
    settings.content_dir = root_ / "content";
    engine_ = std::make_unique<Engine>(settings);
    PreferenceStore::Install(*engine_, settings.data_dir / "prefs.json");
    ASSERT_TRUE(engine_->scenes().LoadNow("Startup"));
  }
  void RunSeconds(float seconds) {
    engine_->RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame);
  }
  std::string Active() const { return engine_->scenes().active().name; }
  int DatabaseCount() const {
    int n = 0;
    for (const auto& o : engine_->objects())
      if (!o->destroyed() && o->name() == "DATABASE") ++n;
    return n;
  }

  fs::path root_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(StartupFlowTest, TheBarFillsSmoothlyForTwoSecondsThenMainMakesTheDatabaseObject) {
  WriteTracks();
  StartGame();
  Handle<ByPassOBB> bypass = engine_->FindObjectOfType<ByPassOBB>();
  ASSERT_TRUE(bypass);
  Handle<UIProgressBar> bar = bypass->loadingBar;
  ASSERT_TRUE(bar);
  // Frame by frame: the load starts two seconds after the start; until then the bar climbs
  // every frame, in steps no larger than a twentieth of the bar, and never falls back.
  double load_started_at = -1;
  float last = 0, halfway = -1;
  for (int frame = 0; frame < 180 && load_started_at < 0; ++frame) {
    engine_->Frame(kFrame);
    ASSERT_TRUE(bypass);
    if (bypass->enLoadingBar) {
      load_started_at = engine_->time().time;
      ASSERT_TRUE(bypass->asycSceneLoader);
      EXPECT_EQ(bypass->asycSceneLoader->scene_name(), "Main");
    } else {
      EXPECT_EQ(Active(), "Startup");
      EXPECT_GT(bar->value, last) << engine_->time().time;
      EXPECT_LT(bar->value - last, 0.05f) << engine_->time().time;
      if (halfway < 0 && engine_->time().time >= 1.0) halfway = bar->value;
    }
    last = bar->value;
  }
  EXPECT_GE(load_started_at, 2.0);
  EXPECT_LT(load_started_at, 2.0 + 2 * kFrame);
  EXPECT_NEAR(halfway, ByPassOBB::kWaitShare * 0.5f, 0.03f);
  EXPECT_NEAR(last, ByPassOBB::kWaitShare, 0.01f);
  // The load's own steps fill the rest without a step back.
  engine_->Frame(kFrame);
  ASSERT_TRUE(bypass);
  EXPECT_GE(bar->value, last);
  EXPECT_FLOAT_EQ(ByPassOBB::LoadValue(0.9f), 0.99f);
  EXPECT_FLOAT_EQ(ByPassOBB::LoadValue(1), 1.0f);
  RunSeconds(0.1f);
  EXPECT_EQ(Active(), "Main");
  EXPECT_FALSE(bypass);  // the start-up scene is gone
  RunSeconds(0.1f);

  ASSERT_EQ(DatabaseCount(), 1);
  GameObject* database = GameObject::Find("DATABASE");
  GameDB* db = database->GetComponent<GameDB>();
  MusicManager* music = database->GetComponent<MusicManager>();
  ASSERT_TRUE(db && music);
  EXPECT_EQ(GameDB::instance.get(), db);
  EXPECT_TRUE(database->dont_destroy_on_load());
  EXPECT_EQ(db->_GetCoin(), 65000);
  EXPECT_TRUE(fs::exists(root_ / "data/GAME.db"));
  ASSERT_TRUE(music->audioSource);
  EXPECT_TRUE(music->audioSource->isPlaying());
  EXPECT_EQ(music->audioSource->clip, music->mainClip);
  EXPECT_EQ(music->mainClip->content_path(), "sounds/music_menu.ogg");

  // Into a level and back: the same database object, no second one, music follows.
  // A level stands in as a copy of the menu scene: it has a loader, and its spawner must find
  // the surviving object.
  std::string error;
  std::optional<Json> level = ReadJsonFile(root_ / "content/scenes/Main.json", &error);
  ASSERT_TRUE(level) << error;
  engine_->scenes().Register("T1_01", *level);
  SceneLoader::OpenLavel(1);
  RunSeconds(0.2f);
  EXPECT_EQ(Active(), "T1_01");
  EXPECT_EQ(music->audioSource->clip, music->gamePlayClip);
  EXPECT_EQ(DatabaseCount(), 1);
  SceneLoader::GoMain();
  RunSeconds(0.2f);
  EXPECT_EQ(Active(), "Main");
  EXPECT_EQ(DatabaseCount(), 1);
  EXPECT_EQ(GameObject::Find("DATABASE")->GetComponent<GameDB>(), db);
  EXPECT_EQ(music->audioSource->clip, music->mainClip);
}

TEST_F(StartupFlowTest, MissingMusicFilesStillGiveADatabase) {
  StartGame();
  ScopedLogCapture log;
  RunSeconds(2.5f);
  EXPECT_EQ(Active(), "Main");
  EXPECT_TRUE(log.sink().Contains("the database object runs without music"));
  ASSERT_EQ(DatabaseCount(), 1);
  GameDB* db = GameDB::instance.get();
  ASSERT_TRUE(db);
  db->_AddCoin(10);
  EXPECT_EQ(db->_GetCoin(), 65010);
  EXPECT_TRUE(GameObject::Find("DATABASE")->GetComponent<MusicManager>());
}

}  // namespace
}  // namespace rl
