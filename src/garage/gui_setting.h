#pragma once
// The garage's settings page: the driving control style (three choices) and the music and
// sound-effect switches. Choices are stored through GameDB, the control style also in the
// preference "CONTROL" that the driving controls read. The two keys number the styles
// differently:
//
//   choice               handler        "Control" (db)  "CONTROL" (pref)  log line
//   1 on-screen buttons  ClickStyle_01  0               2                 "Control Buttons"
//   2 steering wheel     ClickStyle_02  1               0                 "Control Direksiyon"
//   3 tilt               ClickStyle_03  2               1                 "Control Gyro"
//
// Start finds the GameDB on "DATABASE" and shows the stored choices; without it the page only
// shows and hides its window.
//
// The desktop half of the page keeps its choices in the preference store and applies them at
// once: the master, music and effects volume sliders ("MASTERVOL", "MUSICVOL", "SFXVOL"), the
// fullscreen and vsync switches ("FULLSCREEN", "VSYNC"; the next start opens the window so), and
// the tilt camera's roll compensation ("SCREENTILT", read by gyroCamera when a level starts).

#include "core/handle.h"
#include "garage/game_db.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_slider.h"

namespace rl {

class GUISetting : public Behaviour {
 public:
  RL_COMPONENT(GUISetting)

  Handle<GameDB> DB;                 // found on "DATABASE" at Start
  Handle<GameObject> SettingWindow;  // the settings window
  // Selection frames of the three control styles; exactly the chosen one is shown.
  Handle<GameObject> border_style01;
  Handle<GameObject> border_style02;
  Handle<GameObject> border_style03;
  Handle<GameObject> sfx_border;    // shown while sound effects are on
  Handle<GameObject> music_border;  // shown while music is on
  bool music = false;               // the page's copy of the switches, loaded at Start
  bool sfx = false;
  Handle<UISlider> masterSlider;  // each calls its Set...Volume on change
  Handle<UISlider> musicSlider;
  Handle<UISlider> effectsSlider;
  Handle<GameObject> fullscreen_border;  // shown while fullscreen is on
  Handle<GameObject> vsync_border;       // shown while vsync is on
  Handle<GameObject> tilt_border;        // shown while "SCREENTILT" is 1

  void OpenSetting();
  void CloseSetting();
  void ClickStyle_01();
  void ClickStyle_02();
  void ClickStyle_03();
  void ClickSFX();    // flips sfx, its mark, then DB._SetSFX
  void ClickMusic();  // flips music, its mark, then DB._SetMusic
  // Shows the frame of the stored "Control" (0, 1, 2); any other value leaves the frames alone.
  void LoadSettingData();
  void LoadSoundData();
  void SetMasterVolume(float volume);
  void SetMusicVolume(float volume);
  void SetEffectsVolume(float volume);
  void ClickFullscreen();
  void ClickVsync();
  void ClickScreenTilt();
  // Sliders and switch marks from the stored values and the window's mode.
  void LoadDesktopData();

  // The stored volumes onto the audio system; the master volume falls back to `config_master`.
  static void ApplyStoredVolumes(AudioSystem& audio, float config_master);

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<GUISetting>& t) {
    t.Field("SettingWindow", &GUISetting::SettingWindow)
        .Field("border_style01", &GUISetting::border_style01)
        .Field("border_style02", &GUISetting::border_style02)
        .Field("border_style03", &GUISetting::border_style03)
        .Field("sfx_border", &GUISetting::sfx_border)
        .Field("music_border", &GUISetting::music_border)
        .Field("masterSlider", &GUISetting::masterSlider)
        .Field("musicSlider", &GUISetting::musicSlider)
        .Field("effectsSlider", &GUISetting::effectsSlider)
        .Field("fullscreen_border", &GUISetting::fullscreen_border)
        .Field("vsync_border", &GUISetting::vsync_border)
        .Field("tilt_border", &GUISetting::tilt_border)
        .Method("OpenSetting", &GUISetting::OpenSetting)
        .Method("CloseSetting", &GUISetting::CloseSetting)
        .Method("ClickStyle_01", &GUISetting::ClickStyle_01)
        .Method("ClickStyle_02", &GUISetting::ClickStyle_02)
        .Method("ClickStyle_03", &GUISetting::ClickStyle_03)
        .Method("ClickSFX", &GUISetting::ClickSFX)
        .Method("ClickMusic", &GUISetting::ClickMusic)
        .Method("LoadSettingData", &GUISetting::LoadSettingData)
        .Method("LoadSoundData", &GUISetting::LoadSoundData)
        .Method("SetMasterVolume", &GUISetting::SetMasterVolume)
        .Method("SetMusicVolume", &GUISetting::SetMusicVolume)
        .Method("SetEffectsVolume", &GUISetting::SetEffectsVolume)
        .Method("ClickFullscreen", &GUISetting::ClickFullscreen)
        .Method("ClickVsync", &GUISetting::ClickVsync)
        .Method("ClickScreenTilt", &GUISetting::ClickScreenTilt);
  }

 private:
  // frame 1..3: shows that frame only.
  void ShowStyleFrame(int frame);
  AudioSystem* Audio();
  void ChooseStyle(int frame, int db_control, int pref_control, const char* log_line);
};

}  // namespace rl
