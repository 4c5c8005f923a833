/*
 * Puts a MusicManager on one object with a GameDB and an AudioSource, then checks which clip the
 * source holds and whether it plays. MakeDatabase comes first in each test, since it fills the
 * pointers the tests use, and the frame after it lets the music start. Tests then act through
 * SceneLoader, the database or the manager, and read the outcome from the source, musicStatus and
 * stichSound.
 */
#include "garage/music_manager.h"

#include "garage/game_db.h"
#include "garage/game_db_fixture.h"
#include "levels/scene_loader.h"
#include "platform/audio/audio_clip.h"

namespace rl::testing {
namespace {

// One second of mono sound at a constant level: 8000 samples at 8000 per second.
AudioClipPtr Tone(const char* name) {
  return AudioClip::Create(name, 1, 8000, std::vector<int16_t>(8000, 1000));
}

class MusicManagerTest : public GameDBFixture {
 protected:
  // The database object as its template makes it: fields in place before anything wakes.
  void MakeDatabase() {
    engine_->BeginLoad();
    GameObject* object = engine_->CreateGameObject("DATABASE(Clone)");
    db_ = object->AddComponent<GameDB>();
    source_ = object->AddComponent<AudioSource>();
    // With this off, playback seen later comes from the manager and not from the source waking up.
    source_->playOnAwake = false;
    source_->loop = true;
    music_ = object->AddComponent<MusicManager>();
    music_->audioSource = source_;
    music_->mainClip = menu_;
    music_->gamePlayClip = gameplay_;
    engine_->EndLoad();
  }
  void Frame() { engine_->Frame(1.0f / 60); }
  // Both halves matter: a track that is loaded but silent does not count as playing.
  bool Plays(const AudioClipPtr& clip) const {
    return source_->isPlaying() && source_->clip == clip;
  }

  AudioClipPtr menu_ = Tone("menu");
  AudioClipPtr gameplay_ = Tone("gameplay");
  GameDB* db_ = nullptr;
  AudioSource* source_ = nullptr;
  MusicManager* music_ = nullptr;
};

TEST_F(MusicManagerTest, MenuTrackIsLoadedSilentlyThenPlaysOnceTheDatabaseStarts) {
  MakeDatabase();
  EXPECT_EQ(source_->clip, menu_);
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_FALSE(music_->musicStatus);
  Frame();
  EXPECT_TRUE(music_->musicStatus);
  EXPECT_TRUE(Plays(menu_));
  EXPECT_EQ(music_->stichSound, 0);
}

TEST_F(MusicManagerTest, SceneChangesSwitchTracks) {
  MakeDatabase();
  Frame();
  // No frame runs between this call and the checks, so the track has to switch within the call
  // itself.
  SceneLoader::OpenLavel(3);
  EXPECT_TRUE(Plays(gameplay_));
  EXPECT_EQ(music_->stichSound, 1);
  SceneLoader::OpenLevelName("LandSpace_01");
  EXPECT_TRUE(Plays(gameplay_));
  // The same track is not restarted, but resumes if it has gone quiet.
  source_->Stop();
  music_->OpenGamePlay();
  EXPECT_TRUE(Plays(gameplay_));
  SceneLoader::GoMain();
  EXPECT_TRUE(Plays(menu_));
  EXPECT_EQ(music_->stichSound, 0);
}

TEST_F(MusicManagerTest, SwitchesWhileMusicIsOffAreNotRecorded) {
  MakeDatabase();
  Frame();
  db_->_SetMusic(false);
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_FALSE(music_->musicStatus);
  music_->OpenGamePlay();
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_EQ(music_->stichSound, 0);
  EXPECT_EQ(source_->clip, menu_);
  db_->_SetMusic(true);
  EXPECT_TRUE(Plays(menu_));

  // Off in a level, then back in the garage: the gameplay track stays loaded and plays on.
  music_->OpenGamePlay();
  db_->_SetMusic(false);
  music_->OpenMainMenu();
  EXPECT_EQ(music_->stichSound, 1);
  db_->_SetMusic(true);
  EXPECT_TRUE(Plays(gameplay_));
}

TEST_F(MusicManagerTest, StoredMusicOffKeepsSilenceAndSoundEffectsDoNotTouchMusic) {
  {
    // The first database stores the setting. Restart then separates it from the second one, which
    // has to read the setting back.
    GameDB* db = MakeDB();
    db->_SetMusic(false);
  }
  Restart();
  MakeDatabase();
  Frame();
  EXPECT_FALSE(music_->musicStatus);
  music_->OpenGamePlay();
  EXPECT_FALSE(source_->isPlaying());
  db_->_SetMusic(true);
  EXPECT_TRUE(Plays(menu_));
  db_->_SetSFX(false);
  EXPECT_TRUE(Plays(menu_));
  EXPECT_TRUE(music_->musicStatus);
}

TEST_F(MusicManagerTest, DestroyedPlayerStopsListening) {
  MakeDatabase();
  Frame();
  ASSERT_TRUE(GameDB::_OnChangeSoundSetting.HasSubscribers());
  // Only the manager is destroyed and the database stays, so the subscription that goes away has
  // to be the manager's.
  engine_->Destroy(music_);
  Frame();
  EXPECT_FALSE(GameDB::_OnChangeSoundSetting.HasSubscribers());
}

}  // namespace
}  // namespace rl::testing
