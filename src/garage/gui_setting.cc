#include "garage/gui_setting.h"

#include "core/log.h"
#include "garage/preference_keys.h"

namespace rl {
namespace {

void Show(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.get()) o->SetActive(shown);
}

}  // namespace

void GUISetting::Start() {
  GameObject* database = GameObject::Find("DATABASE");
  DB = database ? database->GetComponent<GameDB>() : nullptr;
  if (!DB) return;
  LoadSettingData();
  LoadSoundData();
}

void GUISetting::OpenSetting() {
  Show(SettingWindow, true);
}

void GUISetting::CloseSetting() {
  Show(SettingWindow, false);
}

void GUISetting::ShowStyleFrame(int frame) {
  Show(border_style01, frame == 1);
  Show(border_style02, frame == 2);
  Show(border_style03, frame == 3);
}

void GUISetting::ChooseStyle(int frame, int db_control, int pref_control, const char* log_line) {
  ShowStyleFrame(frame);
  if (GameDB* db = DB.get()) db->_SetControlType(db_control);
  PreferenceKeys::CONTROL.Set(pref_control);
  Log::Info(log_line);
}

void GUISetting::ClickStyle_01() {
  ChooseStyle(1, 0, PreferenceKeys::kControlButtons, "Control Buttons");
}

void GUISetting::ClickStyle_02() {
  ChooseStyle(2, 1, PreferenceKeys::kControlWheel, "Control Direksiyon");
}

void GUISetting::ClickStyle_03() {
  ChooseStyle(3, 2, PreferenceKeys::kControlTilt, "Control Gyro");
}

void GUISetting::ClickSFX() {
  sfx = !sfx;
  Show(sfx_border, sfx);
  if (GameDB* db = DB.get()) db->_SetSFX(sfx);
}

void GUISetting::ClickMusic() {
  music = !music;
  Show(music_border, music);
  if (GameDB* db = DB.get()) db->_SetMusic(music);
}

void GUISetting::LoadSettingData() {
  GameDB* db = DB.get();
  if (!db) return;
  const int control = db->_GetControlType();
  if (control >= 0 && control <= 2) ShowStyleFrame(control + 1);
}

void GUISetting::LoadSoundData() {
  GameDB* db = DB.get();
  if (!db) return;
  music = db->_GetMusic();
  sfx = db->_GetSFX();
  Show(sfx_border, sfx);
  Show(music_border, music);
}

}  // namespace rl
