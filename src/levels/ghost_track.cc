/*
 * Keeps a recorded drive as a compact file and plays it back. Encode rounds the poses to whole
 * numbers, stores the differences between neighbours and closes with a checksum; Decode undoes
 * this and applies its own limits to what it reads. Save and Load wrap the two with file access,
 * LoadBest also refuses a track that does not fit the current game, and PoseAt blends between
 * samples. The order of fields in Encode and Decode must stay the same, and a change to it needs a
 * new kFormatVersion.
 */
#include "levels/ghost_track.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>

#include "core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/atomic_file.h"
#include "platform/engine/byte_codec.h"
#include "platform/engine/state_hasher.h"

namespace rl {
namespace {

constexpr std::string_view kMagic = "RLGHOST\n";
constexpr double kCm = 100;
// A unit quaternion's components lie in -1..1, so each becomes a whole number in -32767..32767.
constexpr double kRotScale = 32767;
constexpr std::int64_t kMaxCm = std::int64_t{1} << 30;  // about 10 000 km either way
// Encode writes this count as a single byte, so the limit must not go above 255.
constexpr int kMaxStepsPerSample = 60;

std::uint64_t Checksum(std::string_view bytes) {
  StateHasher h;
  h.AddBytes(bytes.data(), bytes.size());
  return h.value();
}

// Scene and vehicle names become part of a file name, so dots, slashes and spaces are refused. The
// cast is needed because isalnum is undefined for negative char values.
bool IsStorableName(std::string_view name) {
  if (name.empty() || name.size() > GhostTrack::kMaxNameBytes) return false;
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// The seven whole numbers a pose is kept as.
struct Quantised {
  // Position x, y, z in centimetres, then rotation x, y, z, w times kRotScale.
  std::int64_t v[7] = {0, 0, 0, 0, 0, 0, 0};
};

Quantised Quantise(const GhostPose& p, const Quantised& before, bool first) {
  Quaternion q = p.rotation.normalized();
  // q and -q are the same turn: keep the one nearer the sample before, so the steps stay small.
  if (!first) {
    const double dot =
        q.x * static_cast<double>(before.v[3]) + q.y * static_cast<double>(before.v[4]) +
        q.z * static_cast<double>(before.v[5]) + q.w * static_cast<double>(before.v[6]);
    // Example: after a stored w of 32767, a w of -1 gives a negative dot product and is flipped to
    // 1, so the difference is 0 and not -65534.
    if (dot < 0) q = Quaternion{-q.x, -q.y, -q.z, -q.w};
  }
  Quantised out;
  const double values[7] = {p.position.x * kCm, p.position.y * kCm, p.position.z * kCm,
                            q.x * kRotScale,    q.y * kRotScale,    q.z * kRotScale,
                            q.w * kRotScale};
  // Rounds to the nearest whole number: 1.238 m becomes 124.
  for (int i = 0; i < 7; ++i) out.v[i] = std::llround(values[i]);
  return out;
}

// Rounding leaves the rotation slightly off unit length, hence the normalising at the end.
GhostPose Expand(const Quantised& q) {
  GhostPose p;
  p.position = {static_cast<float>(static_cast<double>(q.v[0]) / kCm),
                static_cast<float>(static_cast<double>(q.v[1]) / kCm),
                static_cast<float>(static_cast<double>(q.v[2]) / kCm)};
  p.rotation = Quaternion{static_cast<float>(static_cast<double>(q.v[3]) / kRotScale),
                          static_cast<float>(static_cast<double>(q.v[4]) / kRotScale),
                          static_cast<float>(static_cast<double>(q.v[5]) / kRotScale),
                          static_cast<float>(static_cast<double>(q.v[6]) / kRotScale)}
                   .normalized();
  return p;
}

// Asked before Quantise, since llround has no defined result for NaN or infinity.
bool Finite(const GhostPose& p) {
  return std::isfinite(p.position.x) && std::isfinite(p.position.y) &&
         std::isfinite(p.position.z) && std::isfinite(p.rotation.x) &&
         std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z) && std::isfinite(p.rotation.w);
}

}  // namespace

// `steps` counts fixed steps, not seconds. With 10 steps per sample, step 25 gives 2.5, halfway
// between poses 2 and 3. Negative steps give the first pose, steps past the end the last one, and
// an empty track a default pose.
GhostPose GhostTrack::PoseAt(double steps) const {
  if (poses.empty()) return {};
  const double at = std::max(steps, 0.0) / std::max(steps_per_sample, 1);
  const size_t i = static_cast<size_t>(at);
  // Blending needs a following pose, so the last sample, or a single one, is returned as it is.
  if (i + 1 >= poses.size()) return poses.back();
  const float t = static_cast<float>(at - static_cast<double>(i));
  return {Vector3::LerpUnclamped(poses[i].position, poses[i + 1].position, t),
          Quaternion::Slerp(poses[i].rotation, poses[i + 1].rotation, t)};
}

// On failure `error` is filled and `out` stays as it was, because the bytes are built in a local
// writer.
bool GhostTrack::Encode(std::string* out, std::string* error) const {
  if (!IsStorableName(scene)) return *error = "cannot keep a ghost of scene '" + scene + "'", false;
  if (!IsStorableName(vehicle))
    return *error = "cannot keep a ghost of vehicle '" + vehicle + "'", false;
  if (game_version.size() > kMaxNameBytes) return *error = "game version too long", false;
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(fixed_step > 0 && fixed_step <= 0.1f)) return *error = "fixed step out of range", false;
  if (steps_per_sample < 1 || steps_per_sample > kMaxStepsPerSample)
    return *error = "steps per sample out of range", false;
  if (finish_ms < 0 || finish_ms > kMaxMs) return *error = "finish time out of range", false;
  if (splits_ms.size() > kMaxCheckpoints) return *error = "too many checkpoints", false;
  // Equal times are allowed. Once the order holds, testing the first and last entry bounds all of
  // them.
  if (!std::is_sorted(splits_ms.begin(), splits_ms.end()) ||
      (!splits_ms.empty() && (splits_ms.front() < 0 || splits_ms.back() > finish_ms)))
    return *error = "checkpoint times out of order", false;
  if (poses.empty() || poses.size() > kMaxSamples)
    return *error = "sample count out of range", false;
  ByteWriter w;
  w.bytes.append(kMagic);
  w.U16(kFormatVersion);
  w.String(game_version);
  w.String(scene);
  w.String(vehicle);
  w.F32(fixed_step);
  w.U8(static_cast<std::uint8_t>(steps_per_sample));
  w.Varint(static_cast<std::uint64_t>(finish_ms));
  w.Varint(splits_ms.size());
  for (const std::int64_t ms : splits_ms) w.Varint(static_cast<std::uint64_t>(ms));
  w.Varint(poses.size());
  // Starts at zero, so the first sample is stored whole. An x of 1.00 m followed by 1.05 m is
  // written as 100, then 5.
  Quantised before;
  for (size_t i = 0; i < poses.size(); ++i) {
    if (!Finite(poses[i])) return *error = "a pose is not finite", false;
    const Quantised q = Quantise(poses[i], before, i == 0);
    for (int k = 0; k < 3; ++k)
      if (q.v[k] > kMaxCm || q.v[k] < -kMaxCm) return *error = "a pose is out of range", false;
    for (int k = 0; k < 7; ++k) w.SignedVarint(q.v[k] - before.v[k]);
    // The next difference is taken from the rounded numbers, the same ones Decode adds up, so
    // rounding errors do not build up along the track.
    before = q;
  }
  // Covers everything written so far, the magic included, so it has to be the last field.
  w.Fixed(Checksum(w.bytes), 8);
  *out = std::move(w.bytes);
  return true;
}

bool GhostTrack::Decode(std::string_view bytes, GhostTrack* out, std::string* error) {
  // The smallest size is 8 bytes of magic, 2 of version and 8 of checksum; it also keeps the
  // subtraction below from wrapping.
  if (bytes.size() < kMagic.size() + 2 + 8 || bytes.substr(0, kMagic.size()) != kMagic)
    return *error = "not a ghost file", false;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  ByteReader sum_reader(bytes.substr(body.size()));
  // Compared before any field is parsed, so a damaged file is reported as damaged and not as some
  // odd field value.
  if (sum_reader.Fixed(8) != Checksum(body)) return *error = "damaged: checksum mismatch", false;
  ByteReader r(body.substr(kMagic.size()));
  if (const int version = r.U16(); version != kFormatVersion)
    return *error = "ghost format version " + std::to_string(version) + ", this game reads " +
                    std::to_string(kFormatVersion),
           false;
  GhostTrack t;
  t.game_version = r.String("the game version", kMaxNameBytes);
  t.scene = r.String("the scene name", kMaxNameBytes);
  t.vehicle = r.String("the vehicle name", kMaxNameBytes);
  t.fixed_step = r.F32("the fixed step");
  t.steps_per_sample = r.U8();
  // The checks ask r.ok() first, so the value left by a failed read is not judged and the first
  // error is the one reported.
  if (r.ok() && (!IsStorableName(t.scene) || !IsStorableName(t.vehicle)))
    r.Fail("bad scene or vehicle name");
  if (r.ok() && !(t.fixed_step > 0 && t.fixed_step <= 0.1f)) r.Fail("fixed step out of range");
  if (r.ok() && (t.steps_per_sample < 1 || t.steps_per_sample > kMaxStepsPerSample))
    r.Fail("steps per sample out of range");
  t.finish_ms = static_cast<std::int64_t>(r.Varint("the finish time"));
  if (r.ok() && t.finish_ms > kMaxMs) r.Fail("finish time out of range");
  const size_t checkpoints = r.Count("the checkpoint count", 1);
  if (r.ok() && checkpoints > kMaxCheckpoints) r.Fail("too many checkpoints");
  std::int64_t last = 0;
  for (size_t i = 0; i < checkpoints && r.ok(); ++i) {
    const auto ms = static_cast<std::int64_t>(r.Varint("a checkpoint time"));
    // `last` begins at 0, so a huge number that turned negative in the cast is refused here as
    // well.
    if (r.ok() && (ms < last || ms > t.finish_ms)) r.Fail("checkpoint times out of order");
    t.splits_ms.push_back(last = ms);
  }
  // A sample holds seven numbers of at least one byte each, hence the 7.
  const size_t samples = r.Count("the sample count", 7);
  if (r.ok() && (samples == 0 || samples > kMaxSamples)) r.Fail("sample count out of range");
  // Reserved after the limit check, so a wrong count cannot ask for a huge block of memory.
  if (r.ok()) t.poses.reserve(samples);
  Quantised q;
  for (size_t i = 0; i < samples && r.ok(); ++i) {
    // Adds the differences onto the previous sample; q must therefore live outside the loop.
    for (int k = 0; k < 7; ++k) q.v[k] += r.SignedVarint("a sample");
    for (int k = 0; k < 3 && r.ok(); ++k)
      if (q.v[k] > kMaxCm || q.v[k] < -kMaxCm) r.Fail("a sample is out of range");
    std::int64_t norm = 0;
    for (int k = 3; k < 7 && r.ok(); ++k) {
      if (q.v[k] > 32767 || q.v[k] < -32767) r.Fail("a rotation is out of range");
      norm += q.v[k] * q.v[k];
    }
    // A proper rotation has a length near 32767. One below 16384, about half, is refused, which
    // also keeps an all-zero rotation away from the normalising in Expand.
    if (r.ok() && norm < 16384 * 16384) r.Fail("a rotation is not a turn");
    t.poses.push_back(Expand(q));
  }
  // Bytes left after the last sample mean the counts and the content disagree.
  if (r.ok() && r.left() != 0) r.Fail("damaged: " + std::to_string(r.left()) + " stray bytes");
  if (!r.ok()) return *error = r.error(), false;
  *out = std::move(t);
  return true;
}

// Encoding comes first, so a track that is refused creates no folder and leaves an existing file
// alone.
bool GhostTrack::Save(const std::filesystem::path& file, std::string* error) const {
  std::string bytes;
  if (!Encode(&bytes, error)) return *error = file.string() + ": " + *error, false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return *error = file.parent_path().string() + ": " + ec.message(), false;
  return AtomicFile::Write(file, bytes, error);
}

bool GhostTrack::Load(const std::filesystem::path& file, GhostTrack* out, std::string* error) {
  std::string bytes;
  if (!AtomicFile::Read(file, kMaxFileBytes, &bytes, error)) return false;
  // The file name is added to decoding errors here; a read error is passed on as AtomicFile worded
  // it.
  if (!Decode(bytes, out, error)) return *error = file.string() + ": " + *error, false;
  return true;
}

// Gives an empty path for names that cannot be stored, which callers must test for. Scene "Hill"
// and vehicle "truck-2" give ghosts/Hill_truck-2.ghost.
std::filesystem::path GhostTrack::FileFor(const std::filesystem::path& data_dir,
                                          std::string_view scene, std::string_view vehicle) {
  if (!IsStorableName(scene) || !IsStorableName(vehicle)) return {};
  return data_dir / "ghosts" / (std::string(scene) + "_" + std::string(vehicle) + ".ghost");
}

std::optional<GhostTrack> GhostTrack::LoadBest(const std::filesystem::path& data_dir,
                                               const std::string& scene, const std::string& vehicle,
                                               float fixed_step) {
  const std::filesystem::path file = FileFor(data_dir, scene, vehicle);
  std::error_code ec;
  // Having no ghost yet is normal and passes without a warning, unlike a file that exists but
  // cannot be used.
  if (file.empty() || !std::filesystem::exists(file, ec)) return std::nullopt;
  GhostTrack t;
  std::string why;
  if (!Load(file, &t, &why)) {
    Log::Warning("Ghost ignored: " + why);
    return std::nullopt;
  }
  // The names inside the file are compared too, since the file name is not unique: "a_b" with "c"
  // and "a" with "b_c" both give a_b_c.ghost. The fixed step must match bit for bit because the
  // samples are spaced in steps, and another step length would change the playback speed.
  if (t.game_version != Application::version())
    why = "made by version " + t.game_version + " of the game";
  else if (t.vehicle != vehicle)
    why = "made with vehicle " + t.vehicle;
  else if (t.scene != scene)
    why = "made on scene " + t.scene;
  else if (std::bit_cast<std::uint32_t>(t.fixed_step) != std::bit_cast<std::uint32_t>(fixed_step))
    why = "made at another fixed step";
  if (!why.empty()) {
    Log::Warning("Ghost ignored: " + file.string() + ": " + why);
    return std::nullopt;
  }
  return t;
}

// Gives a time difference with its sign and one decimal: 1.26 becomes +1.3. A value that is not
// finite gives an empty text.
std::string GhostTrack::SplitText(double seconds, std::string_view decimal) {
  if (!std::isfinite(seconds)) return "";
  // Rounded before the sign is chosen, so -0.04 becomes 0 and shows the plus-minus sign, not a
  // minus before 0.0.
  const long long tenths = std::llround(seconds * 10);
  // Made positive before the digits are split, because in C++ the remainder of a negative number
  // is negative.
  const long long whole = std::llabs(tenths);
  const std::string digits =
      std::to_string(whole / 10) + std::string(decimal) + std::to_string(whole % 10);
  if (tenths > 0) return "+" + digits;
  if (tenths < 0) return "\u2212" + digits;
  return "\u00b1" + digits;
}

}  // namespace rl
