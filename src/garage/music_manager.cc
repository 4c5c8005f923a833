/*
 * Keeps the player's clip and stichSound in step while tracks and the music switch change. Awake
 * loads the main-menu clip to match the initial 0, and later both change together in SwitchTo.
 */
#include "garage/music_manager.h"

#include "garage/game_db.h"

namespace rl {

void MusicManager::Awake() {
  GameDB::_OnChangeSoundSetting.Add(this, &MusicManager::GameDB__OnChangeSoundSetting);
  if (AudioSource* source = audioSource.get()) source->set_clip(mainClip);
}

void MusicManager::OnDestroy() {
  GameDB::_OnChangeSoundSetting.Remove(this, &MusicManager::GameDB__OnChangeSoundSetting);
}

void MusicManager::SwitchTo(int track, const AudioClipPtr& clip) {
  AudioSource* source = audioSource.get();
  // Must come before stichSound is written, so the number keeps naming the clip really loaded.
  if (!musicStatus || !source) return;
  if (stichSound != track) {
    stichSound = track;
    source->Stop();
    source->set_clip(clip);
    source->Play();
  } else if (!source->isPlaying()) {
    // Asking for the current track again doesn't restart it while it plays.
    source->Play();
  }
}

void MusicManager::OpenGamePlay() {
  SwitchTo(1, gamePlayClip);
}

void MusicManager::OpenMainMenu() {
  SwitchTo(0, mainClip);
}

void MusicManager::GameDB__OnChangeSoundSetting(int music_sound, bool val) {
  if (music_sound != 1) return;
  musicStatus = val;
  AudioSource* source = audioSource.get();
  if (!source) return;
  if (val) {
    source->Play();
  } else {
    source->Stop();
  }
}

}  // namespace rl
