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

#include "core/handle.h"
#include "garage/game_db.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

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

  void Start() override;

  static void Reflect(TypeBuilder<GUISetting>& t) {
    t.Field("SettingWindow", &GUISetting::SettingWindow)
        .Field("border_style01", &GUISetting::border_style01)
        .Field("border_style02", &GUISetting::border_style02)
        .Field("border_style03", &GUISetting::border_style03)
        .Field("sfx_border", &GUISetting::sfx_border)
        .Field("music_border", &GUISetting::music_border)
        .Method("OpenSetting", &GUISetting::OpenSetting)
        .Method("CloseSetting", &GUISetting::CloseSetting)
        .Method("ClickStyle_01", &GUISetting::ClickStyle_01)
        .Method("ClickStyle_02", &GUISetting::ClickStyle_02)
        .Method("ClickStyle_03", &GUISetting::ClickStyle_03)
        .Method("ClickSFX", &GUISetting::ClickSFX)
        .Method("ClickMusic", &GUISetting::ClickMusic)
        .Method("LoadSettingData", &GUISetting::LoadSettingData)
        .Method("LoadSoundData", &GUISetting::LoadSoundData);
  }

 private:
  // frame 1..3: shows that frame only.
  void ShowStyleFrame(int frame);
  void ChooseStyle(int frame, int db_control, int pref_control, const char* log_line);
};

}  // namespace rl
