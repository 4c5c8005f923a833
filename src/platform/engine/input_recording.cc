/*
 * Turns an input recording into a checksummed byte string and back, and keeps it on disk with the
 * bytes after magic and version deflated. Save runs Encode and then Deflate; Load inflates and
 * hands the plain form to Decode, which checks magic, version and checksum before the rest. The
 * write and read helpers mirror each other, so a change to a field's order or width in one has to
 * be made in the other. Both sides also carry running state between frames (last delta, last whole
 * microseconds, last bits of an axis) that must start and advance alike.
 */
#include "platform/engine/input_recording.h"

#include <zlib.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/engine/atomic_file.h"
#include "platform/engine/byte_codec.h"
#include "platform/engine/state_hasher.h"

namespace rl {
namespace {

using Type = InputEvent::Type;

constexpr std::string_view kMagic = "RLINPUT\n";
// Bits of a frame's first byte. kMicros is valid just together with kHasDelta: 9 announces a delta
// in whole microseconds, 1 a delta stored as a raw float, and 0 repeats the last delta.
constexpr std::uint8_t kHasDelta = 1, kHasScreen = 2, kHasPause = 4, kMicros = 8;
// Starting point of the microsecond differences on both sides: a first frame of 0.017 s is stored
// as 17000 - 16667 = 333.
constexpr std::int64_t kFirstMicros = 16667;
constexpr std::int64_t kMaxMicros = 3'600'000'000;  // kMaxDelta
constexpr int kMinScreen = 16, kMaxScreen = 16384;
constexpr float kMaxDelta = 3600;  // s; a real frame is far shorter, anything longer is damage
constexpr size_t kHeadBytes = kMagic.size() + 2;  // magic and version, never deflated
constexpr std::uint8_t kTypeCount = static_cast<std::uint8_t>(Type::kAxis) + 1;

// Serves as the trailer of a recording and as the digest of scene and vehicle files, so a change
// in StateHasher's result makes stored recordings and digests stop matching.
std::uint64_t Checksum(std::string_view bytes) {
  StateHasher h;
  h.AddBytes(bytes.data(), bytes.size());
  return h.value();
}

bool IsPointer(Type t) {
  return t == Type::kTouchDown || t == Type::kTouchMove || t == Type::kTouchUp ||
         t == Type::kTouchCancel;
}

bool ScreenInRange(int w, int h) {
  return w >= kMinScreen && w <= kMaxScreen && h >= kMinScreen && h <= kMaxScreen;
}

bool Finite(const InputEvent& e) {
  return std::isfinite(e.position.x) && std::isfinite(e.position.y) && std::isfinite(e.value.x) &&
         std::isfinite(e.value.y) && std::isfinite(e.value.z);
}

// An axis value is stored as its bits XOR the axis's previous value, so a stick that moves a
// little writes mostly zero bytes, which the deflate below packs away.
using AxisBits = std::map<std::string, std::uint32_t, std::less<>>;

// A file's bytes after the version are deflated: a controller's axes move every frame and would
// otherwise cost a megabyte for a few minutes.
bool Deflate(std::string_view in, std::string* out) {
  // compressBound is the worst case, so one compress2 call has room enough; it then puts the real
  // length in size, and the second resize cuts the buffer to it.
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  out->resize(size);
  if (compress2(reinterpret_cast<Bytef*>(out->data()), &size,
                reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return false;
  out->resize(size);
  return true;
}

// Inflates at most `limit` bytes; false when the stream is damaged or would be larger.
bool Inflate(std::string_view in, size_t limit, std::string* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  out->clear();
  char chunk[16384];
  int status = Z_OK;
  // inflate returns Z_OK while it makes progress. A stream cut short ends in Z_BUF_ERROR once the
  // input is used up, which leaves the loop without Z_STREAM_END.
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out->append(chunk, sizeof chunk - z.avail_out);
    // Tested after a chunk is added, so out can pass the limit by at most one chunk of 16384
    // bytes. The error code is just a marker: it ends the loop and makes whole false, even if the
    // stream had ended here.
    if (out->size() > limit) status = Z_MEM_ERROR;
  }
  // Bytes left behind the end of the stream count as damage too.
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole;
}

// The fields written for a type are the ones ReadEvent takes back, in the same order. Encode has
// already refused values that are not finite and axis names that are too long.
void WriteEvent(ByteWriter& w, const InputEvent& e, AxisBits& axes) {
  w.U8(static_cast<std::uint8_t>(e.type));
  switch (e.type) {
    case Type::kKeyDown:
    case Type::kKeyUp:
      w.U8(static_cast<std::uint8_t>(e.key));
      break;
    case Type::kTouchDown:
    case Type::kTouchMove:
    case Type::kTouchUp:
    case Type::kTouchCancel:
      w.I32(e.id);
      w.F32(e.position.x);
      w.F32(e.position.y);
      break;
    case Type::kMouseMove:
      w.F32(e.position.x);
      w.F32(e.position.y);
      break;
    case Type::kMouseDown:
    case Type::kMouseUp:
      w.I32(e.id);
      break;
    case Type::kScroll:
      w.F32(e.value.x);
      w.F32(e.value.y);
      break;
    case Type::kAcceleration:
      w.F32(e.value.x);
      w.F32(e.value.y);
      w.F32(e.value.z);
      break;
    case Type::kAxis: {
      w.String(e.axis);
      std::uint32_t& previous = axes[e.axis];
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(e.value.x);
      // A new axis starts from 0, so its first value goes out as plain bits. After that, 0.5
      // (0x3F000000) followed by 0.50390625 (0x3F010000) stores 0x00010000, three of whose four
      // bytes are zero.
      w.Fixed(bits ^ previous, 4);
      previous = bits;
      break;
    }
  }
}

// Problems are reported through the reader, so the caller has to test r.ok() before it uses the
// event.
InputEvent ReadEvent(ByteReader& r, AxisBits& axes) {
  InputEvent e;
  const std::uint8_t type = r.U8();
  if (r.ok() && type >= kTypeCount) r.Fail("an event has unknown type " + std::to_string(type));
  if (!r.ok()) return e;
  e.type = static_cast<Type>(type);
  if (e.type == Type::kKeyDown || e.type == Type::kKeyUp) {
    const std::uint8_t key = r.U8();
    if (r.ok() && key >= static_cast<std::uint8_t>(KeyCode::kCount))
      r.Fail("a key event has unknown key code " + std::to_string(key));
    e.key = static_cast<KeyCode>(key);
  } else if (IsPointer(e.type)) {
    e.id = r.I32();
    e.position.x = r.F32("a touch position");
    e.position.y = r.F32("a touch position");
  } else if (e.type == Type::kMouseMove) {
    e.position.x = r.F32("a mouse position");
    e.position.y = r.F32("a mouse position");
  } else if (e.type == Type::kMouseDown || e.type == Type::kMouseUp) {
    e.id = r.I32();
  } else if (e.type == Type::kScroll) {
    e.value.x = r.F32("a scroll amount");
    e.value.y = r.F32("a scroll amount");
  } else if (e.type == Type::kAcceleration) {
    e.value.x = r.F32("an acceleration");
    e.value.y = r.F32("an acceleration");
    e.value.z = r.F32("an acceleration");
  } else {
    e.axis = r.String("an axis name", InputRecording::kMaxNameBytes);
    std::uint32_t& previous = axes[e.axis];
    // XOR with the previous bits undoes WriteEvent's XOR and updates the map through the reference
    // in one step. Finiteness is tested on the result, since the stored difference is not itself
    // an axis value.
    previous ^= static_cast<std::uint32_t>(r.Fixed(4));
    e.value.x = std::bit_cast<float>(previous);
    if (r.ok() && !std::isfinite(e.value.x)) r.Fail("an axis value is not a finite number");
  }
  return e;
}

void WriteStart(ByteWriter& w, const SceneStart& s) {
  const EngineClock& c = s.clock;
  w.Fixed(static_cast<std::uint64_t>(c.frame_count), 8);
  for (const double d : {c.time, c.fixed_time, c.unscaled_time, c.source_time, c.backlog})
    w.Fixed(std::bit_cast<std::uint64_t>(d), 8);
  w.F32(c.delta);
  w.F32(c.unscaled_delta);
  w.F32(c.time_scale);
  w.U8(s.paused ? 1 : 0);
  const Input::Held& in = s.input;
  w.Varint(in.keys.size());
  for (const KeyCode k : in.keys) w.U8(static_cast<std::uint8_t>(k));
  w.U8(static_cast<std::uint8_t>((in.mouse[0] ? 1 : 0) | (in.mouse[1] ? 2 : 0) |
                                 (in.mouse[2] ? 4 : 0)));
  w.F32(in.mouse_position.x);
  w.F32(in.mouse_position.y);
  w.F32(in.acceleration.x);
  w.F32(in.acceleration.y);
  w.F32(in.acceleration.z);
  w.Varint(in.fingers.size());
  for (const Input::Held::Finger& f : in.fingers) {
    w.I32(f.id);
    w.F32(f.position.x);
    w.F32(f.position.y);
    w.U8(f.lifting ? 1 : 0);
  }
  w.Varint(in.axes.size());
  for (const auto& [name, value] : in.axes) {
    w.String(name);
    w.F32(value);
  }
  w.F32(in.horizontal);
  w.F32(in.vertical);
  w.U8(in.reverse ? 1 : 0);
  w.String(in.bindings);
  w.String(s.vehicle);
  w.Fixed(s.vehicle_digest, 8);
  w.Varint(s.settings.size());
  for (const RecordedSetting& v : s.settings) {
    w.String(v.key);
    // The kind is stored as its number, so reordering the enumerators would change the meaning of
    // existing files; ReadStart accepts 0 to 2.
    w.U8(static_cast<std::uint8_t>(v.kind));
    switch (v.kind) {
      case RecordedSetting::Kind::kInt:
        w.I32(v.int_value);
        break;
      case RecordedSetting::Kind::kFloat:
        w.F32(v.float_value);
        break;
      case RecordedSetting::Kind::kString:
        w.String(v.string_value);
        break;
    }
  }
}

// Whether a start can be stored and read back: names in range, every number finite.
bool StorableStart(const SceneStart& s, std::string* error) {
  // Encode calls this before WriteStart, which has no error path. The limits on names, texts and
  // the setting count are the ones ReadStart applies.
  const EngineClock& c = s.clock;
  for (const double d : {c.time, c.fixed_time, c.unscaled_time, c.source_time, c.backlog})
    if (!std::isfinite(d)) return *error = "a start clock is not finite", false;
  const Input::Held& in = s.input;
  for (const float f :
       {c.delta, c.unscaled_delta, c.time_scale, in.mouse_position.x, in.mouse_position.y,
        in.acceleration.x, in.acceleration.y, in.acceleration.z, in.horizontal, in.vertical})
    if (!std::isfinite(f)) return *error = "a start value is not finite", false;
  for (const auto& f : in.fingers)
    if (!std::isfinite(f.position.x) || !std::isfinite(f.position.y))
      return *error = "a start value is not finite", false;
  for (const auto& [name, value] : in.axes)
    if (name.size() > InputRecording::kMaxNameBytes || !std::isfinite(value))
      return *error = "a start axis cannot be stored", false;
  if (in.bindings.size() > InputRecording::kMaxSettingBytes)
    return *error = "the bindings are too long", false;
  // An empty vehicle name passes; any other has to meet the rule for scene names, because
  // VehicleDigest builds a file name from it.
  if (!s.vehicle.empty() && !InputRecording::IsStorableSceneName(s.vehicle))
    return *error = "cannot record vehicle '" + s.vehicle + "'", false;
  if (s.settings.size() > InputRecording::kMaxSettings) return *error = "too many settings", false;
  for (const RecordedSetting& v : s.settings)
    if (v.key.empty() || v.key.size() > InputRecording::kMaxNameBytes ||
        v.string_value.size() > InputRecording::kMaxSettingBytes ||
        (v.kind == RecordedSetting::Kind::kFloat && !std::isfinite(v.float_value)))
      return *error = "setting '" + v.key + "' cannot be stored", false;
  return true;
}

// Reads in exactly the order of WriteStart. The loops over counted items stop once the reader has
// failed, and Decode then drops the whole recording, so half-filled values do not get out.
SceneStart ReadStart(ByteReader& r) {
  SceneStart s;
  EngineClock& c = s.clock;
  c.frame_count = static_cast<std::int64_t>(r.Fixed(8));
  if (r.ok() && c.frame_count < 0) r.Fail("the start frame is out of range");
  for (double* d : {&c.time, &c.fixed_time, &c.unscaled_time, &c.source_time, &c.backlog}) {
    *d = std::bit_cast<double>(r.Fixed(8));
    if (r.ok() && !(std::isfinite(*d) && *d >= 0)) r.Fail("a start clock is out of range");
  }
  c.delta = r.F32("a start delta");
  c.unscaled_delta = r.F32("a start delta");
  c.time_scale = r.F32("the start time scale");
  const std::uint8_t paused = r.U8();
  if (r.ok() && paused > 1) r.Fail("the start pause state is neither 0 nor 1");
  s.paused = paused == 1;
  Input::Held& in = s.input;
  // The second argument of Count is the fewest bytes one item can take, here one for a key code.
  const size_t keys = r.Count("the held key count", 1);
  for (size_t i = 0; i < keys && r.ok(); ++i) {
    const std::uint8_t k = r.U8();
    if (r.ok() && k >= static_cast<std::uint8_t>(KeyCode::kCount))
      r.Fail("a held key has unknown key code " + std::to_string(k));
    in.keys.push_back(static_cast<KeyCode>(k));
  }
  const std::uint8_t mouse = r.U8();
  if (r.ok() && mouse > 7) r.Fail("the held mouse buttons are out of range");
  // Unpacks WriteStart's bits: 5 gives buttons 0 and 2 held and button 1 free.
  for (int b = 0; b < 3; ++b) in.mouse[static_cast<size_t>(b)] = (mouse >> b) & 1;
  in.mouse_position.x = r.F32("a mouse position");
  in.mouse_position.y = r.F32("a mouse position");
  in.acceleration.x = r.F32("an acceleration");
  in.acceleration.y = r.F32("an acceleration");
  in.acceleration.z = r.F32("an acceleration");
  // A finger takes 13 bytes: 4 for the id, 4 for each coordinate and 1 for the lifting flag.
  const size_t fingers = r.Count("the finger count", 13);
  for (size_t i = 0; i < fingers && r.ok(); ++i) {
    Input::Held::Finger f;
    f.id = r.I32();
    f.position.x = r.F32("a touch position");
    f.position.y = r.F32("a touch position");
    const std::uint8_t lifting = r.U8();
    if (r.ok() && lifting > 1) r.Fail("a finger's lifting flag is neither 0 nor 1");
    f.lifting = lifting == 1;
    in.fingers.push_back(f);
  }
  const size_t axes = r.Count("the axis count", 5);
  for (size_t i = 0; i < axes && r.ok(); ++i) {
    std::string name = r.String("an axis name", InputRecording::kMaxNameBytes);
    const float value = r.F32("an axis value");
    in.axes.emplace_back(std::move(name), value);
  }
  in.horizontal = r.F32("a keyboard axis");
  in.vertical = r.F32("a keyboard axis");
  const std::uint8_t reverse = r.U8();
  if (r.ok() && reverse > 1) r.Fail("the gear is neither 0 nor 1");
  in.reverse = reverse == 1;
  in.bindings = r.String("the bindings", InputRecording::kMaxSettingBytes);
  s.vehicle = r.String("the vehicle name", InputRecording::kMaxNameBytes);
  if (r.ok() && !s.vehicle.empty() && !InputRecording::IsStorableSceneName(s.vehicle))
    r.Fail("the vehicle name is not a vehicle name");
  s.vehicle_digest = r.Fixed(8);
  // At least 3 bytes a setting: the key's length, the kind and the length of an empty text.
  const size_t settings = r.Count("the setting count", 3);
  if (r.ok() && settings > InputRecording::kMaxSettings) r.Fail("too many settings");
  for (size_t i = 0; i < settings && r.ok(); ++i) {
    RecordedSetting& v = s.settings.emplace_back();
    v.key = r.String("a setting's key", InputRecording::kMaxNameBytes);
    if (r.ok() && v.key.empty()) r.Fail("a setting has no key");
    const std::uint8_t kind = r.U8();
    if (r.ok() && kind > 2) r.Fail("a setting has unknown kind " + std::to_string(kind));
    // A kind past 2 matches none of the three tests below, so no value is read for it.
    v.kind = static_cast<RecordedSetting::Kind>(kind);
    if (v.kind == RecordedSetting::Kind::kInt) v.int_value = r.I32();
    if (v.kind == RecordedSetting::Kind::kFloat) v.float_value = r.F32("a setting's value");
    if (v.kind == RecordedSetting::Kind::kString)
      v.string_value = r.String("a setting's text", InputRecording::kMaxSettingBytes);
  }
  return s;
}

}  // namespace

// Names become file names in SceneDigest and VehicleDigest. Without dots and slashes a name cannot
// point outside its folder: "Lake 2" passes, "../x" does not. The empty name is refused.
bool InputRecording::IsStorableSceneName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' '))
      return false;
  return true;
}

// Encode and Decode both go through this one conversion, dividing in double and narrowing once, so
// a microsecond count gives the same float on both sides.
float InputRecording::FromMicros(std::int64_t micros) {
  return static_cast<float>(static_cast<double>(micros) / 1e6);
}

// Gives a delta that Encode can store as whole microseconds: 0.0166666 becomes 16667 and then
// 0.016667. NaN, zero and negative times give 0, and times over an hour are cut to 3600.
float InputRecording::RoundedDelta(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds > kMaxDelta) return kMaxDelta;
  return FromMicros(std::llround(seconds * 1e6));
}

// Builds the bytes in w and moves them to out at the very end, so a refusal fills error and leaves
// out as it was.
bool InputRecording::Encode(std::string* out, std::string* error) const {
  if (!IsStorableSceneName(scene)) return *error = "cannot record scene '" + scene + "'", false;
  if (game_version.size() > kMaxNameBytes) return *error = "game version too long", false;
  if (!ScreenInRange(screen_width, screen_height))
    return *error = "screen size out of range", false;
  // The negated form also refuses NaN, which fails both comparisons.
  if (!(fixed_step > 0 && fixed_step <= 0.1f)) return *error = "fixed step out of range", false;
  ByteWriter w;
  w.bytes.append(kMagic);
  w.U16(kFormatVersion);
  w.String(game_version);
  w.String(scene);
  w.U8(static_cast<std::uint8_t>(platform));
  w.F32(fixed_step);
  w.U16(screen_width);
  w.U16(screen_height);
  w.Fixed(scene_digest, 8);
  if (frames.size() > kMaxFrames) return *error = "too many frames", false;
  size_t total_events = 0;
  for (const RecordedFrame& f : frames) total_events += f.events.size();
  if (total_events > kMaxEvents) return *error = "too many events", false;
  w.Varint(frames.size());
  AxisBits axes;
  // Decode starts from the same 1/60 s and kFirstMicros. A first frame of exactly 1.0f / 60.0f
  // therefore stores no delta.
  float previous_delta = 1.0f / 60.0f;
  std::int64_t previous_micros = kFirstMicros;
  for (size_t i = 0; i < frames.size(); ++i) {
    const RecordedFrame& f = frames[i];
    const std::string where = "frame " + std::to_string(i + 1) + ": ";
    if (!(f.delta >= 0 && f.delta <= kMaxDelta)) return *error = where + "bad delta", false;
    if (f.screen && !ScreenInRange(f.screen->width, f.screen->height))
      return *error = where + "screen size out of range", false;
    // Compared as bits, not with ==, so that -0.0 after 0.0 counts as new and the decoded delta is
    // identical.
    const bool new_delta =
        std::bit_cast<std::uint32_t>(f.delta) != std::bit_cast<std::uint32_t>(previous_delta);
    // The short form is used if the rounded count converts back to the very same float. A first
    // frame of 0.02 s gives 20000 - 16667 = 3333; a later 1/60 s rounds to 16667, which converts
    // to 0.016667 and not to 1/60, so it goes out as a raw float.
    const std::int64_t micros = std::llround(static_cast<double>(f.delta) * 1e6);
    const bool whole = new_delta && std::bit_cast<std::uint32_t>(FromMicros(micros)) ==
                                        std::bit_cast<std::uint32_t>(f.delta);
    w.U8(static_cast<std::uint8_t>((new_delta ? kHasDelta : 0) | (whole ? kMicros : 0) |
                                   (f.screen ? kHasScreen : 0) | (f.paused ? kHasPause : 0)));
    if (whole) {
      w.SignedVarint(micros - previous_micros);
      // Moves on in the short form alone; after a raw float the next difference still counts from
      // the last whole value, and Decode does the same.
      previous_micros = micros;
    } else if (new_delta) {
      w.F32(f.delta);
    }
    previous_delta = f.delta;
    if (f.screen) {
      w.U16(f.screen->width);
      w.U16(f.screen->height);
    }
    if (f.paused) w.U8(*f.paused ? 1 : 0);
    w.Varint(f.events.size());
    for (const InputEvent& e : f.events) {
      if (!Finite(e)) return *error = where + "an event value is not finite", false;
      if (e.type == Type::kAxis && e.axis.size() > kMaxNameBytes)
        return *error = where + "axis name too long", false;
      WriteEvent(w, e, axes);
    }
  }
  if (start && !StorableStart(*start, error)) return false;
  w.U8(start ? 1 : 0);
  if (start) WriteStart(w, *start);
  w.Fixed(end_hash, 8);
  // The sum covers what has been written so far, from the magic to end_hash, and takes the last 8
  // bytes, where Decode looks for it.
  const std::uint64_t sum = Checksum(w.bytes);
  w.Fixed(sum, 8);
  *out = std::move(w.bytes);
  return true;
}

// Fills a local recording and moves it to out once the checks have passed, so a damaged file
// leaves out untouched.
bool InputRecording::Decode(std::string_view bytes, InputRecording* out, std::string* error) {
  if (bytes.substr(0, kMagic.size()) != kMagic)
    return *error = "not a Ridgeline input recording", false;
  ByteReader version_reader(bytes.substr(kMagic.size()));
  const int version = version_reader.U16();
  if (!version_reader.ok()) return *error = "damaged: it ends inside its header", false;
  // Tested ahead of the checksum, so a file of another version is reported as that and not as
  // damaged.
  if (version != kFormatVersion)
    return *error = "format version " + std::to_string(version) + "; this build reads version " +
                    std::to_string(kFormatVersion),
           false;
  // Magic, version and checksum take 18 bytes. With fewer, body would be shorter than the head and
  // the substr that skips the head would throw.
  if (bytes.size() < kMagic.size() + 2 + 8) return *error = "damaged: too short", false;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  ByteReader sum_reader(bytes.substr(body.size()));
  if (sum_reader.Fixed(8) != Checksum(body))
    return *error = "damaged or incomplete: its checksum does not match", false;

  ByteReader r(body.substr(kMagic.size() + 2));
  InputRecording rec;
  rec.game_version = r.String("the game version", kMaxNameBytes);
  rec.scene = r.String("the scene name", kMaxNameBytes);
  if (r.ok() && !IsStorableSceneName(rec.scene)) r.Fail("the scene name is not a scene name");
  const std::uint8_t platform = r.U8();
  if (r.ok() && platform > static_cast<std::uint8_t>(RuntimePlatform::kIOS))
    r.Fail("unknown platform " + std::to_string(platform));
  rec.platform = static_cast<RuntimePlatform>(platform);
  rec.fixed_step = r.F32("the fixed step");
  if (r.ok() && !(rec.fixed_step > 0 && rec.fixed_step <= 0.1f))
    r.Fail("the fixed step is out of range");
  rec.screen_width = r.U16();
  rec.screen_height = r.U16();
  if (r.ok() && !ScreenInRange(rec.screen_width, rec.screen_height))
    r.Fail("the screen size is out of range");
  rec.scene_digest = r.Fixed(8);
  // Two bytes is the smallest frame (flags, no events).
  const size_t frame_count = r.Count("the frame count", 2);
  if (r.ok() && frame_count > kMaxFrames) r.Fail("more frames than a recording may hold");
  // Waits for the count to pass the cap, so a damaged count does not ask for a huge block of
  // memory.
  if (r.ok()) rec.frames.reserve(frame_count);
  size_t total_events = 0;
  AxisBits axes;
  float delta = 1.0f / 60.0f;
  std::int64_t micros = kFirstMicros;
  for (size_t i = 0; i < frame_count && r.ok(); ++i) {
    RecordedFrame& f = rec.frames.emplace_back();
    const std::uint8_t flags = r.U8();
    // The four known bits reach 15, so 16 and up are refused, and so is 8, a microsecond delta
    // without kHasDelta.
    if (r.ok() && ((flags & ~(kHasDelta | kHasScreen | kHasPause | kMicros)) ||
                   ((flags & kMicros) && !(flags & kHasDelta))))
      r.Fail("frame " + std::to_string(i + 1) + " has unknown flags");
    if (flags & kMicros) {
      // Continues from the last whole value: after 16667, a stored 3333 gives 20000 and a delta of
      // 0.02 s.
      micros += r.SignedVarint("a frame time");
      if (r.ok() && !(micros >= 0 && micros <= kMaxMicros)) r.Fail("a frame time is out of range");
      delta = FromMicros(micros);
    } else if (flags & kHasDelta) {
      delta = r.F32("a frame time");
      if (r.ok() && !(delta >= 0 && delta <= kMaxDelta)) r.Fail("a frame time is out of range");
    }
    // Without a delta flag this is the previous frame's delta, or 1/60 s at the first frame.
    f.delta = delta;
    if (flags & kHasScreen) {
      const int w = r.U16(), h = r.U16();
      if (r.ok() && !ScreenInRange(w, h)) r.Fail("a screen size is out of range");
      f.screen = RecordedFrame::ScreenSize{w, h};
    }
    if (flags & kHasPause) {
      const std::uint8_t p = r.U8();
      if (r.ok() && p > 1) r.Fail("a pause state is neither 0 nor 1");
      f.paused = p == 1;
    }
    // Two bytes is the smallest event (a key).
    const size_t events = r.Count("an event count", 2);
    total_events += events;
    if (r.ok() && total_events > kMaxEvents) r.Fail("more events than a recording may hold");
    if (r.ok()) f.events.reserve(events);
    // axes lives across frames, since an axis value builds on that axis's last event, however many
    // frames back.
    for (size_t e = 0; e < events && r.ok(); ++e) f.events.push_back(ReadEvent(r, axes));
  }
  const std::uint8_t has_start = r.U8();
  if (r.ok() && has_start > 1) r.Fail("the start flag is neither 0 nor 1");
  if (r.ok() && has_start == 1) rec.start = ReadStart(r);
  rec.end_hash = r.Fixed(8);
  // A matching checksum does not rule out a body longer than its fields, so leftovers are refused.
  if (r.ok() && r.left() != 0) r.Fail("damaged: " + std::to_string(r.left()) + " stray bytes");
  if (!r.ok()) return *error = r.error(), false;
  *out = std::move(rec);
  return true;
}

// The ten-byte head stays plain so that Load can tell file type and version before it unpacks
// anything. The checksum was taken over the plain bytes, not the deflated ones.
bool InputRecording::Save(const std::filesystem::path& file, std::string* error) const {
  std::string bytes, packed;
  if (!Encode(&bytes, error)) return *error = file.string() + ": " + *error, false;
  if (!Deflate(std::string_view(bytes).substr(kHeadBytes), &packed))
    return *error = file.string() + ": cannot compress the frames", false;
  return AtomicFile::Write(file, bytes.substr(0, kHeadBytes) + packed, error);
}

// Gives 0, without an error text, when the name is not storable or the file cannot be read. The
// digest is over raw bytes, so a change of white space alters it too.
std::uint64_t InputRecording::SceneDigest(const std::filesystem::path& content_dir,
                                          std::string_view scene) {
  if (!IsStorableSceneName(scene)) return 0;
  std::string bytes, error;
  if (!AtomicFile::Read(content_dir / "scenes" / (std::string(scene) + ".json"), kMaxFileBytes,
                        &bytes, &error))
    return 0;
  return Checksum(bytes);
}

std::uint64_t InputRecording::VehicleDigest(const std::filesystem::path& content_dir,
                                            std::string_view vehicle) {
  if (!IsStorableSceneName(vehicle)) return 0;
  std::string bytes, error;
  if (!AtomicFile::Read(content_dir / "templates" / "CARS" / (std::string(vehicle) + ".json"),
                        kMaxFileBytes, &bytes, &error))
    return 0;
  return Checksum(bytes);
}

bool InputRecording::Load(const std::filesystem::path& file, InputRecording* out,
                          std::string* error) {
  std::string bytes;
  if (!AtomicFile::Read(file, kMaxFileBytes, &bytes, error)) return false;
  // Another kind of file or version goes to Decode as it is, which says what it is.
  ByteReader version(std::string_view(bytes).substr(std::min(bytes.size(), kMagic.size())));
  if (bytes.size() >= kHeadBytes && bytes.starts_with(kMagic) && version.U16() == kFormatVersion) {
    std::string plain;
    // The file size limit holds for the unpacked bytes as well, so a small file cannot grow
    // without bound in memory.
    if (!Inflate(std::string_view(bytes).substr(kHeadBytes), kMaxFileBytes, &plain))
      return *error = file.string() + ": damaged or incomplete: its frames do not unpack", false;
    // Puts the plain bytes back behind the head, which is the form Encode made and its checksum
    // covers.
    bytes.resize(kHeadBytes);
    bytes += plain;
  }
  if (!Decode(bytes, out, error)) return *error = file.string() + ": " + *error, false;
  return true;
}

}  // namespace rl
