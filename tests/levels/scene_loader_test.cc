/*
 * Checks how a scene change is asked for and carried out. A static call on SceneLoader records a
 * request in state kept per engine, and a loader component in the active scene picks it up on its
 * next frame, shows its overlay and starts an asynchronous load that replaces the scene some
 * frames later. The tests make a request, look at the recorded state, run frames and then look at
 * the scene that is active. A surviving music object shows which requests also change the track,
 * and that happens at request time.
 */
#include "levels/scene_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_app.h"
#include "core/handle.h"
#include "core/log.h"
#include "garage/game_db.h"
#include "garage/music_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// A scene with a marker object and, optionally, a loader with its hidden overlay and bar.
Json SceneDoc(const std::string& marker, bool with_loader) {
  Json objects = Json::array({{{"name", marker}}});
  if (with_loader) {
    // The loader refers to its overlay and bar by path, so these strings have to match the names
    // of the objects added below.
    objects.push_back({{"name", "Loader"},
                       {"components",
                        {{{"type", "SceneLoader"},
                          {"loaderParent", "Overlay"},
                          {"progressBar", "Overlay/Bar"}}}}});
    objects.push_back(
        {{"name", "Overlay"},
         {"active", false},
         {"children", {{{"name", "Bar"}, {"components", {{{"type", "UIProgressBar"}}}}}}}});
  }
  return {{"objects", objects}};
}

class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and templ holds the
    // real directory name afterwards.
    std::string templ = (fs::temp_directory_path() / "rl-scenes-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    EngineSettings settings;
    settings.data_dir = dir_;
    settings.content_dir = RL_CONTENT_DIR;
    engine_ = std::make_unique<Engine>(settings);
    for (const char* name : {"Main", "T1_07", "T1_123", "T1_249", "T1_250", "T1_05", "LandSpace_02",
                             "Terrain_Real_Racecourse_3"})
      engine_->scenes().Register(name, SceneDoc(std::string("in ") + name, true));
    engine_->scenes().Register("Plain", SceneDoc("in Plain", false));
  }
  void TearDown() override {
    // The engine's data directory is dir_, so the engine goes before the directory is removed.
    engine_.reset();
    fs::remove_all(dir_);
  }

  // A failed assertion here ends only this helper; the calling test runs on.
  void Open(const char* scene) { ASSERT_TRUE(engine_->scenes().LoadNow(scene)); }
  std::string Active() const { return engine_->scenes().active().name; }
  // Looks the loader up afresh on each call, because a loader goes away with its scene.
  SceneLoader* Loader() const { return engine_->FindObjectOfType<SceneLoader>(); }
  // Enough frames for a load to switch scenes.
  void Settle() { engine_->RunFrames(4); }

  // A surviving database object with music playing the gameplay track, as in a level.
  MusicManager* MakeMusic() {
    // The source and clips are filled in before EndLoad, so the manager is complete when the load
    // ends.
    engine_->BeginLoad();
    GameObject* db = engine_->CreateGameObject("DATABASE");
    engine_->DontDestroyOnLoad(db);
    AudioSource* source = db->AddComponent<AudioSource>();
    source->playOnAwake = false;
    MusicManager* music = db->AddComponent<MusicManager>();
    music->audioSource = source;
    music->mainClip = AudioClip::Create("menu", 1, 8000, std::vector<int16_t>(800, 9));
    music->gamePlayClip = AudioClip::Create("gameplay", 1, 8000, std::vector<int16_t>(800, 9));
    engine_->EndLoad();
    music->GameDB__OnChangeSoundSetting(1, true);
    // Leaves stichSound at 1 with the gameplay clip on the source, the state against which the
    // tests judge whether a request changed the music.
    music->OpenGamePlay();
    return music;
  }

  fs::path dir_;
  std::unique_ptr<Engine> engine_;
};

// Two digits are a minimum width, not a limit: 7 is padded to T1_07, while 123 keeps all its
// digits.
TEST_F(SceneLoaderTest, LevelNumbersHaveAtLeastTwoDigits) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "T1_01"},    {7, "T1_07"},    {9, "T1_09"},   {10, "T1_10"},
      {100, "T1_100"}, {123, "T1_123"}, {250, "T1_250"}};
  for (const auto& [n, name] : cases) EXPECT_EQ(SceneLoader::LevelSceneName(n), name);
}

// Zero means "not a level". T1_1 and T1_007 hold numbers in range but still give 0, because
// LevelSceneName would write them T1_01 and T1_07.
TEST_F(SceneLoaderTest, LevelScenesAreKnownByTheirOneSpelling) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"T1_01", 1},  {"T1_07", 7},  {"T1_120", 120},   {"T1_250", 250}, {"T1_1", 0},
      {"T1_007", 0}, {"T1_251", 0}, {"T1_00", 0},      {"T1_", 0},      {"T1_12x", 0},
      {"T1_-5", 0},  {"Main", 0},   {"FreeDrive_1", 0}};
  for (const auto& [scene, n] : cases) EXPECT_EQ(SceneLoader::LevelNumberOf(scene), n) << scene;
}

TEST_F(SceneLoaderTest, TheRunsStateBelongsToItsEngine) {
  SceneLoader::active_car = "Pickup_01";
  SceneLoader::OpenLavel(7);
  GameDB::MissionMode = true;
  EXPECT_EQ(SceneLoader::active_car.get(), "Pickup_01");
  EXPECT_EQ(SceneLoader::_levelNo, 7);
  {
    const Engine other;  // the current engine while it lives: a run of its own
    EXPECT_EQ(SceneLoader::active_car.get(), "Jeep_03");
    EXPECT_EQ(SceneLoader::_levelNo, 0);
    EXPECT_FALSE(SceneLoader::openlevel);
    EXPECT_FALSE(GameDB::MissionMode);
  }
  // The inner engine has gone out of scope, so the fixture's engine is current again with its own
  // values, the pending request included.
  EXPECT_EQ(SceneLoader::active_car.get(), "Pickup_01");
  EXPECT_TRUE(SceneLoader::openlevel);
  engine_.reset();
  // With no engine there is no run: reads give a fresh run's values, writes go nowhere.
  ScopedLogCapture log;
  SceneLoader::_levelNo = 9;
  EXPECT_EQ(SceneLoader::_levelNo, 0);
  EXPECT_EQ(SceneLoader::active_car.get(), "Jeep_03");
  EXPECT_TRUE(log.sink().Contains("no engine"));
  engine_ = std::make_unique<Engine>();
  EXPECT_EQ(SceneLoader::_levelNo, 0);
  EXPECT_FALSE(SceneLoader::openlevel);
  EXPECT_FALSE(GameDB::MissionMode);
}

TEST_F(SceneLoaderTest, RequestIsCarriedOutOnTheLoadersNextFrame) {
  Open("Main");
  // Handles, not raw pointers, because the switch destroys these objects; a handle then tests
  // false, which the check on the bar relies on.
  Handle<SceneLoader> loader = Loader();
  Handle<UIProgressBar> bar = loader->progressBar;
  // A value other than zero, so that the zero expected after the first frame proves a reset.
  bar->value = 0.5f;
  SceneLoader::OpenLavel(7);
  EXPECT_TRUE(SceneLoader::openlevel);
  EXPECT_FALSE(loader->loaderParent->activeSelf());
  engine_->Frame(1.0f / 60);
  EXPECT_FALSE(SceneLoader::openlevel);
  EXPECT_TRUE(loader->loaderParent->activeSelf());
  EXPECT_TRUE(loader->enPbar);
  ASSERT_TRUE(loader->asyLoader);
  EXPECT_EQ(loader->asyLoader->scene_name(), "T1_07");
  EXPECT_EQ(bar->value, 0.0f);  // the bar shows the load's progress from its first frame
  // The load outlasts the frame that starts it: after two frames the old scene is still active,
  // and the four frames of Settle bring the switch.
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(Active(), "Main");
  Settle();
  EXPECT_FALSE(bar);  // went with the old scene
  EXPECT_EQ(Active(), "T1_07");
  EXPECT_EQ(SceneLoader::_levelNo, 7);
  // The new scene's own loader starts hidden and idle.
  EXPECT_FALSE(Loader()->loaderParent->activeSelf());
  EXPECT_FALSE(Loader()->enPbar);
}

TEST_F(SceneLoaderTest, ThreeDigitLevelsOpenInFull) {
  Open("Main");
  SceneLoader::OpenLavel(123);
  Settle();
  EXPECT_EQ(Active(), "T1_123");
}

TEST_F(SceneLoaderTest, NextLevelStepsUpToTheLastThenGoesToMain) {
  MusicManager* music = MakeMusic();
  Open("T1_249");
  // Open loads the scene without a request, so the level number has to be set by hand.
  SceneLoader::_levelNo = 249;
  SceneLoader::NextLevel();
  EXPECT_EQ(music->stichSound, 1);  // no music change on the way to 250
  Settle();
  EXPECT_EQ(Active(), "T1_250");
  EXPECT_EQ(SceneLoader::_levelNo, 250);

  // From 250 there is no next level: the request becomes gomain instead of openlevel, and the
  // level number stays at 250.
  SceneLoader::NextLevel();
  EXPECT_EQ(music->stichSound, 0);  // switched at request time, before the load
  EXPECT_EQ(music->audioSource->clip, music->mainClip);
  EXPECT_TRUE(SceneLoader::gomain);
  EXPECT_FALSE(SceneLoader::openlevel);
  Settle();
  EXPECT_EQ(Active(), "Main");
  EXPECT_EQ(SceneLoader::_levelNo, 250);
}

TEST_F(SceneLoaderTest, RestartReopensTheActiveSceneWithoutOtherChanges) {
  MusicManager* music = MakeMusic();
  for (const char* scene : {"LandSpace_02", "Terrain_Real_Racecourse_3", "T1_05"}) {
    SCOPED_TRACE(scene);
    Open(scene);
    // Five is the number of T1_05 only, so the other two scenes show that a restart goes by scene
    // name: LandSpace_02 comes back as itself, not as T1_05.
    SceneLoader::_levelNo = 5;
    const int index = engine_->scenes().active().build_index;
    SceneLoader::RestartLevel();
    EXPECT_EQ(SceneLoader::scenename, scene);
    Settle();
    EXPECT_EQ(Active(), scene);
    // The name is the same before and after, so the higher index is what shows that the scene was
    // loaded again.
    EXPECT_GT(engine_->scenes().active().build_index, index);
    EXPECT_EQ(SceneLoader::_levelNo, 5);
    EXPECT_EQ(music->stichSound, 1);
    EXPECT_EQ(music->audioSource->clip, music->gamePlayClip);
  }
}

TEST_F(SceneLoaderTest, OpeningByNameKeepsTheLevelNumber) {
  MusicManager* music = MakeMusic();
  // MakeMusic leaves the gameplay track on; going back to the menu track first means the 1
  // expected below has to come from OpenLevelName.
  music->OpenMainMenu();
  Open("T1_07");
  SceneLoader::_levelNo = 7;
  SceneLoader::OpenLevelName("LandSpace_02");
  EXPECT_EQ(music->stichSound, 1);
  Settle();
  EXPECT_EQ(Active(), "LandSpace_02");
  EXPECT_EQ(SceneLoader::_levelNo, 7);
}

TEST_F(SceneLoaderTest, RequestWaitsForTheFirstSceneWithALoader) {
  Open("Plain");
  SceneLoader::OpenLavel(7);
  Settle();
  EXPECT_EQ(Active(), "Plain");
  EXPECT_TRUE(SceneLoader::openlevel);
  // The request made in Plain is still pending, so this scene's loader takes it up and the run
  // ends in T1_07, not here.
  Open("LandSpace_02");
  Settle();
  EXPECT_EQ(Active(), "T1_07");
  EXPECT_FALSE(SceneLoader::openlevel);
}

TEST_F(SceneLoaderTest, RefusedLoadHidesTheOverlayAndKeepsTheScene) {
  Open("Main");
  ScopedLogCapture log;
  SceneLoader::OpenLevelName("No_Such_Scene");
  engine_->Frame(1.0f / 60);
  Settle();
  EXPECT_EQ(Active(), "Main");
  EXPECT_FALSE(Loader()->loaderParent->activeSelf());
  EXPECT_FALSE(Loader()->enPbar);
  EXPECT_TRUE(log.sink().Contains("No_Such_Scene"));
  // The loader still serves the next request.
  SceneLoader::GoMain();
  Settle();
  // Main was active already, so its name would prove nothing; the index shows that a second load
  // took place.
  EXPECT_EQ(engine_->scenes().active().build_index, 1);
}

}  // namespace
}  // namespace rl
