#pragma once
// The personal best of one vehicle on one racecourse: where the vehicle was, sampled every few
// fixed steps of the run's clock from the start line, and the run's clock at each checkpoint
// and at the finish. RaceGhost records one while the player drives and replays the best as a
// translucent copy of the vehicle.
//
// Why poses and not the run's input: replaying input needs a second simulation of the vehicle
// beside the player's, with its own physics, which the ghost must never touch; poses cost
// nothing to show and look the same on any later build. Sampled every kStepsPerSample fixed
// steps (0.06 s at 0.02 s steps) and interpolated between, a car at 20 m/s cuts a 30 m bend by
// under a centimetre; positions are kept to the centimetre and rotations as four 16-bit parts,
// each sample coded as the difference from the one before (a few bytes): a 3-minute run is
// about 3 000 samples and 25-30 KB.
//
// File, format version 1. Numbers little-endian; varints as ByteWriter writes them.
//   "RLGHOST\n"  u16 format version
//   string game version, string scene, string vehicle, f32 fixed step, u8 steps per sample
//   varint finish time in ms, varint checkpoint count, varint ms at each (ascending)
//   varint sample count (at least 1), then per sample 7 signed varints: x, y, z in cm and the
//   rotation's x, y, z, w times 32767, each the difference from the sample before (from 0 for
//   the first)
//   u64 FNV-1a hash of every byte before it
// Decode treats the file as untrusted: counts against what is left, values against ranges,
// anything off refused with one reason.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/quaternion.h"
#include "core/vector.h"

namespace rl {

struct GhostPose {
  Vector3 position;
  Quaternion rotation;
};

struct GhostTrack {
  static constexpr std::uint16_t kFormatVersion = 1;
  static constexpr int kStepsPerSample = 3;
  static constexpr size_t kMaxSamples = size_t{1} << 20;  // over 17 hours at 0.06 s
  static constexpr size_t kMaxCheckpoints = 1024;
  static constexpr size_t kMaxFileBytes = size_t{32} << 20;
  static constexpr size_t kMaxNameBytes = 64;
  static constexpr std::int64_t kMaxMs = std::int64_t{24} * 3600 * 1000;

  std::string game_version;
  std::string scene;
  std::string vehicle;
  float fixed_step = 0.02f;
  int steps_per_sample = kStepsPerSample;
  std::int64_t finish_ms = 0;           // the run's clock at the finish line
  std::vector<std::int64_t> splits_ms;  // the run's clock at each checkpoint, in order
  std::vector<GhostPose> poses;         // at steps 0, steps_per_sample, 2 x steps_per_sample, ...

  // Where the vehicle was `steps` fixed steps into the run (fractions allowed): between two
  // samples their blend, before the first the first, after the last the last.
  GhostPose PoseAt(double steps) const;

  bool Encode(std::string* out, std::string* error) const;
  static bool Decode(std::string_view bytes, GhostTrack* out, std::string* error);
  bool Save(const std::filesystem::path& file, std::string* error) const;
  static bool Load(const std::filesystem::path& file, GhostTrack* out, std::string* error);

  // The best of `vehicle` on `scene` kept under data_dir, if there is one this build can use:
  // nullopt when there is none (no line), or, with one line in the log saying why, when the
  // file is damaged or was made by another game version, for another vehicle or scene, or at
  // another fixed step.
  static std::optional<GhostTrack> LoadBest(const std::filesystem::path& data_dir,
                                            const std::string& scene, const std::string& vehicle,
                                            float fixed_step);
  // "<data>/ghosts/<scene>_<vehicle>.ghost"; empty when either name cannot be part of a file
  // name (letters, digits, '_', '-' only).
  static std::filesystem::path FileFor(const std::filesystem::path& data_dir,
                                       std::string_view scene, std::string_view vehicle);

  // "+1.3", "−0.8" (a real minus sign) or "±0.0": seconds behind (+) or ahead (−) of the best,
  // to the tenth, halves away from zero, with `decimal` as the separator.
  static std::string SplitText(double seconds, std::string_view decimal = ".");
};

}  // namespace rl
