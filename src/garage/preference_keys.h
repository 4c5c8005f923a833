#pragma once
// Every key the game keeps in the preference store, with its type and the default its readers
// pass. Game code reads and writes preferences only through these, so a key's text and default
// live in one place:
//
//   if (PreferenceKeys::CL_OK.Get() != 0) PreferenceKeys::C_V.Set(PreferenceKeys::C_V.Get() + 1);
//   int car = PreferenceKeys::DEFCAR.Get(defaultCarIndex);   // default set in the scene
//   float r = PreferenceKeys::wheelRadius.Get(KEY, def);    // key = KEY + "wheelRadius"
//
// All reads and writes go to PreferenceStore::Find(); with no store set a read returns its
// default and a write is dropped with a warning line. Keys are case-sensitive. Main thread.

#include <string>
#include <string_view>

namespace rl {

// An int key with a fixed default.
struct IntPreference {
  std::string_view key;
  int def;
  int Get() const;
  void Set(int value) const;
  // Read back at once, saved with the next save (PreferenceStore::SetIntUnsaved).
  void SetUnsaved(int value) const;
};

// An int key whose default comes from the scene (the garage's defaultCarIndex, ...).
struct IntPreferenceSceneDefault {
  std::string_view key;
  int Get(int scene_default) const;
  void Set(int value) const;
};

struct FloatPreference {
  std::string_view key;
  float def;
  float Get() const;
  void Set(float value) const;
};

struct FloatPreferenceSceneDefault {
  std::string_view key;
  float Get(float scene_default) const;
  void Set(float value) const;
};

struct StringPreference {
  std::string_view key;
  std::string_view def;
  std::string Get() const;
  void Set(std::string_view value) const;
};

// A family of int keys: a per-object prefix (a vehicle object's name) + suffix.
struct IntPreferenceFamily {
  std::string_view suffix;
  std::string Key(std::string_view prefix) const;
  int Get(std::string_view prefix, int def) const;
  void Set(std::string_view prefix, int value) const;
};

// A family of float keys: a per-vehicle tuning prefix (MechanicDefault's KEY) + suffix.
struct FloatPreferenceFamily {
  std::string_view suffix;
  std::string Key(std::string_view prefix) const;
  float Get(std::string_view prefix, float def) const;
  void Set(std::string_view prefix, float value) const;
};

// String keys named entirely by the scene (a timed unlock's timerKey), all with one default.
struct StringPreferenceByName {
  std::string_view def;
  std::string Get(std::string_view key) const;
  void Set(std::string_view key, std::string_view value) const;
};

struct PreferenceKeys {
  // Integers.
  static constexpr IntPreference DB_V{"DB_V", 0};    // set to 1 at each database creation; unread
  static constexpr IntPreference C_V{"C_V", 0};      // device-side cloud version of the progress
  static constexpr IntPreference CL_OK{"CL_OK", 0};  // 1 once a cloud sync succeeded; never reset
  static constexpr IntPreference AUTO_LOGIN{"AUTO_LOGIN", 0};   // 1 after sign-in, 0 after sign-out
  static constexpr IntPreference FT{"FT", 0};                   // 0 while the sign-in hint shows
  static constexpr IntPreferenceSceneDefault DEFCAR{"DEFCAR"};  // garage list index last shown
  static constexpr IntPreference FIN{"FIN", 0};                 // first-run marker
  // Driving control style: 0 steering wheel, 1 tilt, 2 on-screen buttons (the database column
  // "Control" numbers the same styles 1, 2, 0).
  static constexpr IntPreference CONTROL{"CONTROL", 0};
  static constexpr int kControlWheel = 0;
  static constexpr int kControlTilt = 1;
  static constexpr int kControlButtons = 2;
  // Steering-wheel image size: 3 = 300x300, 2 = 250x250, 1 = 200x200, other = scene's size.
  static constexpr IntPreference WSIZE{"WSIZE", 2};
  static constexpr IntPreference SCREENTILT{"SCREENTILT", 1};  // roll compensation on iff 1
  static constexpr IntPreference CAM{"CAM", 0};                // active camera rig in levels
  static constexpr IntPreference OC{"OC", 0};                  // rating prompt counter
  static constexpr IntPreference RTUS{"RTUS", 0};              // 1 once the rating reward is taken
  static constexpr IntPreference UPDTv2{"UPDTv2", 2};          // update check runs when it reads 2
  // 1 while the player agrees to send anonymous usage data (settings page); off until then.
  static constexpr IntPreference USAGE_DATA{"USAGE_DATA", 0};
  // Window mode from the settings page: 1 on, 0 off, -1 never chosen (config.json decides).
  // The command line still wins over both.
  static constexpr IntPreference FULLSCREEN{"FULLSCREEN", -1};
  static constexpr IntPreference VSYNC{"VSYNC", -1};
  // Frames a second at most while vsync is off: 0 no cap, -1 never chosen (config.json decides).
  static constexpr IntPreference FRAMECAP{"FRAMECAP", -1};
  // The window's place and size (screen coordinates) when the game last quit windowed or went
  // fullscreen; WINDOW_W 0: never stored, the window opens centred at config.json's size.
  static constexpr IntPreference WINDOW_X{"WINDOW_X", 0};
  static constexpr IntPreference WINDOW_Y{"WINDOW_Y", 0};
  static constexpr IntPreference WINDOW_W{"WINDOW_W", 0};
  static constexpr IntPreference WINDOW_H{"WINDOW_H", 0};
  // Picture quality (QualityTier: 0 low, 1 medium, 2 high). QUALITY is the settings page's choice,
  // -1 for automatic (config.json's "quality" decides); QUALITY_AUTO is the tier the automatic
  // choice last stepped to, -1 before it ever measured.
  static constexpr IntPreference QUALITY{"QUALITY", -1};
  static constexpr IntPreference QUALITY_AUTO{"QUALITY_AUTO", -1};
  // Body colour index per paintable vehicle object: name + "_BaseColor", default the vehicle's
  // defaultColorIndex.
  static constexpr IntPreferenceFamily BaseColor{"_BaseColor"};

  // Floats. Volumes 0..1 from the settings page; the master volume defaults to config.json's
  // "audio.volume".
  static constexpr FloatPreferenceSceneDefault MASTERVOL{"MASTERVOL"};
  static constexpr FloatPreference MUSICVOL{"MUSICVOL", 1.0f};
  static constexpr FloatPreference SFXVOL{"SFXVOL", 1.0f};
  // Garage orbit camera, degrees; defaults from the camera's defaultAngle (x, y).
  static constexpr FloatPreferenceSceneDefault XAIX{"XAIX"};
  static constexpr FloatPreferenceSceneDefault YAIX{"YAIX"};
  static constexpr FloatPreference DISTANCE{"DISTANCE", 0.0f};  // orbit zoom distance
  // Tuning slider positions (0..1) per vehicle: KEY + suffix, default the vehicle's own.
  static constexpr FloatPreferenceFamily wheelRadius{"wheelRadius"};
  static constexpr FloatPreferenceFamily springLength{"springLength"};
  static constexpr FloatPreferenceFamily springStrength{"springStrength"};
  static constexpr FloatPreferenceFamily wheelOfset{"wheelOfset"};

  // Strings.
  // Key and pad bindings, dead zone and rumble switch (InputBindings' text); "" the defaults.
  static constexpr StringPreference CONTROLS{"CONTROLS", ""};
  static constexpr StringPreference GUIDx{"GUIDx", ""};      // device id, made once when empty
  static constexpr StringPreference LOCCODE{"LOCCODE", ""};  // location code, "ERR" on failure
  // A timed unlock's moment: decimal signed 64-bit date stamp; "0" = none stored.
  static constexpr StringPreferenceByName timerKey{"0"};
};

}  // namespace rl
