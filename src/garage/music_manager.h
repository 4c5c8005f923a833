#pragma once
// Background music on the database object: one track at a time, the main-menu track in the
// garage and the gameplay track in levels. Follows the music switch through
// GameDB::_OnChangeSoundSetting (subscribed from Awake until destruction); the scene loader
// switches tracks through OpenGamePlay / OpenMainMenu.
//
// While music is off, track switches are not recorded: stichSound keeps its value, and switching
// music on plays whichever track is loaded, from its start.

#include <memory>

#include "core/handle.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class MusicManager : public Behaviour {
 public:
  RL_COMPONENT(MusicManager)

  Handle<AudioSource> audioSource;  // the music player (scene); playOnAwake should be off
  AudioClipPtr mainClip;            // main-menu track (scene)
  AudioClipPtr gamePlayClip;        // gameplay track (scene)
  // Music switched on; false until the database object announces the stored setting.
  bool musicStatus = false;
  // Loaded track ("stitch"): 0 = main-menu, 1 = gameplay.
  int stichSound = 0;

  // Called by the scene loader when it opens a level by number or a scene by name.
  void OpenGamePlay();
  // Called by the scene loader when it returns to "Main".
  void OpenMainMenu();
  // music_sound 1 = music (others are ignored): musicStatus = val; play or stop the loaded track.
  void GameDB__OnChangeSoundSetting(int music_sound, bool val);

  void Awake() override;  // subscribes, loads mainClip without playing
  void OnDestroy() override;

  static void Reflect(TypeBuilder<MusicManager>& t) {
    t.Field("audioSource", &MusicManager::audioSource)
        .Field("mainClip", &MusicManager::mainClip)
        .Field("gamePlayClip", &MusicManager::gamePlayClip)
        .Method("OpenGamePlay", &MusicManager::OpenGamePlay)
        .Method("OpenMainMenu", &MusicManager::OpenMainMenu);
  }

 private:
  // Switches to `track` when music is on: a new track restarts, the same one resumes if silent.
  void SwitchTo(int track, const AudioClipPtr& clip);
};

}  // namespace rl
