#pragma once
// A run's input as it reached the engine, frame by frame: what the input source delivered at
// each frame's poll, the real time the frame was given, and what the player's devices did to
// the screen size and the pause state during that poll. Played back on the same scene and
// settings by the same build, it gives the same Engine::StateHash; replays, ghosts and
// regression runs stand on that. InputRecorder makes one, ReplayInput plays one back.
//
// File format, version 4. Numbers are little-endian; a varint is unsigned LEB128 of at most 5
// bytes; a string is a varint byte count and that many bytes; f32 is an IEEE float's bits.
//   "RLINPUT\n"  u16 version, then (in a file; Encode and Decode leave it plain) zlib-deflated:
//   string game version, string scene, u8 platform (0 desktop, 1 android, 2 ios),
//   f32 fixed step, u16 screen width, u16 screen height, u64 scene digest
//   varint frame count, then per frame:
//     u8 flags (1: a delta follows, else the previous frame's, 1/60 s before the first;
//               2: a screen size follows; 4: a pause state follows; 8: the delta is whole
//               microseconds, FromMicros of a signed varint more than the last such delta's
//               (16 667 before the first); with 1)
//     [f32 delta seconds, or the signed varint] [u16 width, u16 height] [u8 paused 0/1]
//     varint event count, then per event u8 type (InputEvent::Type's order) and:
//       key down/up: u8 KeyCode;  touch down/move/up/cancel: i32 finger, f32 x, f32 y;
//       mouse move: f32 x, f32 y;  mouse down/up: i32 button;  scroll: f32 x, f32 y;
//       acceleration: f32 x, y, z;  axis: string name, u32 the value's bits XOR
//       the same axis's previous value (0 before its first)
//   u8 1 when the run was recorded from a scene's start, then its SceneStart:
//     u64 frame count, f64 game time, fixed time, unscaled time, time source seconds and the
//     fixed-step backlog, f32 delta, unscaled delta and time scale, u8 paused;
//     held input: varint key count and u8 KeyCode each, u8 mouse buttons (bit per button),
//     f32 mouse x, y, f32 acceleration x, y, z, varint finger count and per finger i32 id,
//     f32 x, y, u8 lifting, varint axis count and per axis string name and f32 value,
//     f32 keyboard horizontal and vertical, u8 reverse gear, string bindings;
//     string vehicle, u64 vehicle digest, varint setting count and per setting string key,
//     u8 kind (0 int: i32, 1 float: f32, 2 string: string)
//   (u8 0 for a run recorded from the program's start)
//   u64 the state hash after the last frame (0: not known)
//   u64 FNV-1a hash of every byte before it
//
// Load treats the file as untrusted: every count and length is checked against what is left,
// strings and values against their ranges, and anything off is refused with one line naming
// the file, never half-read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"

namespace rl {

struct RecordedFrame {
  struct ScreenSize {
    int width = 0;
    int height = 0;
  };
  float delta = 1.0f / 60.0f;        // real seconds passed to Engine::Frame
  std::optional<ScreenSize> screen;  // the screen's new size, when this frame's poll changed it
  std::optional<bool> paused;        // the new pause state, when this frame's poll changed it
  std::vector<InputEvent> events;    // as the source delivered them, in order
};

// One of the player's settings as the recorded run read it.
struct RecordedSetting {
  enum class Kind : std::uint8_t { kInt, kFloat, kString };
  std::string key;
  Kind kind = Kind::kInt;
  int int_value = 0;
  float float_value = 0;
  std::string string_value;
};

// Where a run recorded from a scene's start began: what its replay puts back before it opens
// the scene, so the scene finds what it found when it was recorded, whatever came before it.
struct SceneStart {
  EngineClock clock;
  bool paused = false;
  Input::Held input;
  std::string vehicle;                    // the vehicle template the scene spawned ("CARS/<name>")
  std::uint64_t vehicle_digest = 0;       // ContentDigest of that template; 0 when not known
  std::vector<RecordedSetting> settings;  // what the scene read from the player's settings
};

struct InputRecording {
  static constexpr std::uint16_t kFormatVersion = 4;
  static constexpr size_t kMaxSettings = 64;
  static constexpr size_t kMaxSettingBytes = 4096;  // a string setting (the bindings' text)
  // What one recording may hold: about 19 hours at 60 frames a second, and a few events a
  // frame on average. The caps keep a hostile file from asking for gigabytes.
  static constexpr size_t kMaxFrames = size_t{1} << 22;
  static constexpr size_t kMaxEvents = size_t{1} << 22;  // in all frames together
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;
  static constexpr size_t kMaxNameBytes = 64;  // scene, axis and version strings

  std::string game_version;
  std::string scene;
  RuntimePlatform platform = RuntimePlatform::kDesktop;
  float fixed_step = 0.02f;
  int screen_width = 1280;
  int screen_height = 720;
  // SceneDigest of the scene's file when it was recorded; 0 when not known (a scene made in
  // code). A replay on a scene file that has changed since would not play the same.
  std::uint64_t scene_digest = 0;
  std::vector<RecordedFrame> frames;
  std::optional<SceneStart> start;  // none: recorded from the program's start
  // The state hash the run had after the last frame (Engine::StateHash, scene_only when the
  // run was recorded from a scene's start); 0 when not known. A replay that ends elsewhere has
  // gone astray, and says so.
  std::uint64_t end_hash = 0;

  // The file's bytes; false with *error when something cannot be stored (a name too long, a
  // screen size out of range, a value that is not finite, more than the caps).
  bool Encode(std::string* out, std::string* error) const;
  // Reads bytes written by Encode; false with *error saying what is wrong.
  static bool Decode(std::string_view bytes, InputRecording* out, std::string* error);

  // Written whole under a temporary name, synced, then renamed over file, so a crash leaves the
  // old file or the new one. Errors name the file.
  bool Save(const std::filesystem::path& file, std::string* error) const;
  static bool Load(const std::filesystem::path& file, InputRecording* out, std::string* error);

  // FNV-1a of the bytes of <content_dir>/scenes/<scene>.json; 0 when it cannot be read.
  static std::uint64_t SceneDigest(const std::filesystem::path& content_dir,
                                   std::string_view scene);
  // FNV-1a of the bytes of <content_dir>/templates/CARS/<vehicle>.json; 0 when it cannot be
  // read or the name is not a storable name.
  static std::uint64_t VehicleDigest(const std::filesystem::path& content_dir,
                                     std::string_view vehicle);

  // A real frame time as the game passes it on: rounded to whole microseconds, which a file
  // keeps in two bytes or so instead of four noisy ones.
  static float RoundedDelta(double seconds);
  static float FromMicros(std::int64_t micros);

  // Scene names a file may carry: 1 to 64 letters, digits, '_', '-' or spaces.
  static bool IsStorableSceneName(std::string_view name);
};

}  // namespace rl
