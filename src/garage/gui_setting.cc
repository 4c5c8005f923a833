/*
 * Loads stored choices into the settings page's marks and sliders, and turns each click or slider
 * move into a stored value plus an immediate effect. Control style, music and effects switches go
 * through the GameDB found in Start; volumes, window mode and tilt go through PreferenceKeys and
 * need no database. Update keeps the fullscreen mark in step with the window.
 */
#include "garage/gui_setting.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "garage/preference_keys.h"
#include "platform/engine/application.h"
#include "platform/ui/ui_handles.h"
#include "util/fullscreen_key.h"

namespace rl {
namespace {

// NaN needs its own test: its comparisons are all false, so std::clamp would hand it back
// unchanged. NaN gives 0, 1.7 gives 1.
float Volume(float v) {
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void ShowValue(const Handle<UISlider>& slider, float value) {
  // Straight into the field: showing the stored value is no change to store again.
  if (UISlider* s = slider.get()) s->value = Volume(value);
}

}  // namespace

void GUISetting::Start() {
  // Runs before the database lookup, so the sliders and window marks are filled in even when Start
  // returns early.
  LoadDesktopData();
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

// The database and the preference number the styles differently, so callers pass both; tilt is
// frame 3, database 2, preference 1. Without a database the preference is still written.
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
  // Stored 0..2 maps to frames 1..3. The range check matters because ShowStyleFrame hides all
  // three frames for a number outside 1..3.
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

// Null without a game object or engine; the volume setters then only store the value.
AudioSystem* GUISetting::Audio() {
  Engine* engine = gameObject() ? gameObject()->engine() : nullptr;
  return engine ? &AudioSystem::Ensure(*engine) : nullptr;
}

void GUISetting::ApplyStoredVolumes(AudioSystem& audio, float config_master) {
  audio.backend().SetMasterGain(Volume(PreferenceKeys::MASTERVOL.Get(Volume(config_master))));
  audio.SetGroupGain(SoundGroup::kMusic, PreferenceKeys::MUSICVOL.Get());
  audio.SetGroupGain(SoundGroup::kEffects, PreferenceKeys::SFXVOL.Get());
}

void GUISetting::SetMasterVolume(float volume) {
  PreferenceKeys::MASTERVOL.Set(Volume(volume));
  if (AudioSystem* audio = Audio()) audio->backend().SetMasterGain(Volume(volume));
}

void GUISetting::SetMusicVolume(float volume) {
  PreferenceKeys::MUSICVOL.Set(Volume(volume));
  if (AudioSystem* audio = Audio()) audio->SetGroupGain(SoundGroup::kMusic, volume);
}

void GUISetting::SetEffectsVolume(float volume) {
  PreferenceKeys::SFXVOL.Set(Volume(volume));
  if (AudioSystem* audio = Audio()) audio->SetGroupGain(SoundGroup::kEffects, volume);
}

void GUISetting::ClickFullscreen() {
  Show(fullscreen_border, FullscreenKey::Toggle());
}

void GUISetting::Update() {
  // F11 and Alt+Return switch the window while the page is open.
  const GameObject* mark = fullscreen_border.get();
  // Compares first, so Show runs only on a frame where mark and window disagree.
  if (mark && mark->activeSelf() != Application::fullScreen())
    Show(fullscreen_border, Application::fullScreen());
}

void GUISetting::ClickVsync() {
  const bool on = !Application::vSync();
  // SetWindowMode takes both modes, so the current fullscreen state is passed back to change vsync
  // alone.
  Application::SetWindowMode(Application::fullScreen(), on);
  PreferenceKeys::VSYNC.Set(on ? 1 : 0);
  Show(vsync_border, on);
}

void GUISetting::ClickScreenTilt() {
  // Anything but 1 counts as off: a stored 0 becomes 1, while an unset key reads its default 1 and
  // becomes 0.
  const bool on = PreferenceKeys::SCREENTILT.Get() != 1;
  PreferenceKeys::SCREENTILT.Set(on ? 1 : 0);
  Show(tilt_border, on);
}

void GUISetting::LoadDesktopData() {
  // Only the fallback: a stored master volume wins over it. With none stored, a configured 1.5
  // shows as 1.
  const float config_master = Volume(Application::config().GetFloat("audio.volume", 1.0f));
  ShowValue(masterSlider, PreferenceKeys::MASTERVOL.Get(config_master));
  ShowValue(musicSlider, PreferenceKeys::MUSICVOL.Get());
  ShowValue(effectsSlider, PreferenceKeys::SFXVOL.Get());
  Show(fullscreen_border, Application::fullScreen());
  Show(vsync_border, Application::vSync());
  Show(tilt_border, PreferenceKeys::SCREENTILT.Get() == 1);
}

}  // namespace rl
