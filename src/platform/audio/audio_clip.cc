/*
 * Turns WAV bytes, generated samples or an Ogg Vorbis file into shared clips that are constant
 * once handed out. Sample-based clips pass through Make, which holds the limits on channels, rate
 * and frame count; LoadWav and ParseWav reach it by way of Parse. OpenStream goes around Make,
 * since it has no samples, and takes format and length from the Vorbis probe. SaveWav writes
 * samples back as a 16-bit file, and the field codec maps a clip to its content path in scene
 * files and loads it again through the engine's AudioSystem.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/audio/audio_system.h"
#include "platform/audio/vorbis_stream.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

// Starts at 1, so that 0 can stand for "no clip", as it does in AudioSource.
std::atomic<std::uint64_t> g_next_clip_id{1};

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// WAV numbers are little-endian. Putting them together byte by byte works at any alignment and on
// any host byte order.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

// The frame count reads channels_ and data_, so both must stay declared before frames_; the
// samples parameter is already moved from by then. A streamed clip arrives with no samples and
// gets its count from OpenStream.
AudioClip::AudioClip(Private, std::string name, int channels, int frequency,
                     std::vector<int16_t> samples)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      data_(std::move(samples)),
      frames_(static_cast<int>(data_.size() / static_cast<size_t>(channels_ > 0 ? channels_ : 1))),
      id_(g_next_clip_id.fetch_add(1, std::memory_order_relaxed)) {}

AudioClipPtr AudioClip::OpenStream(const std::filesystem::path& file, std::string* error,
                                   std::string content_path) {
  const std::optional<VorbisStream::Format> format = VorbisStream::Probe(file, error);
  if (!format) return nullptr;
  // The rate limits are the same as in Make. The length is checked because frames_ is an int.
  if (format->frequency < 8000 || format->frequency > 192000 ||
      format->frames > std::numeric_limits<int>::max()) {
    SetError(error, file.string() + ": sample rate or length out of range");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(Private{}, file.string(), format->channels,
                                          format->frequency, std::vector<int16_t>());
  clip->frames_ = static_cast<int>(format->frames);
  clip->stream_file_ = file;
  clip->content_path_ = std::move(content_path);
  return clip;
}

AudioClipPtr AudioClip::Create(std::string name, int channels, int frequency,
                               std::vector<int16_t> samples, std::string* error) {
  return Make(std::move(name), channels, frequency, std::move(samples), error);
}

// Returns a non-const clip so that LoadWav can still add the content path before the clip is
// shared as const.
std::shared_ptr<AudioClip> AudioClip::Make(std::string name, int channels, int frequency,
                                           std::vector<int16_t> samples, std::string* error) {
  if (channels != 1 && channels != 2) {
    SetError(error, name + ": " + std::to_string(channels) + " channels (1 or 2 supported)");
    return nullptr;
  }
  if (frequency < 8000 || frequency > 192000) {
    SetError(error, name + ": sample rate " + std::to_string(frequency) + " Hz out of range");
    return nullptr;
  }
  // Must come after the channel check, which guarantees a divisor of 1 or 2.
  if (samples.size() % static_cast<size_t>(channels) != 0) {
    SetError(error, name + ": sample count is not a whole number of frames");
    return nullptr;
  }
  return std::make_shared<AudioClip>(Private{}, std::move(name), channels, frequency,
                                     std::move(samples));
}

AudioClipPtr AudioClip::ParseWav(std::span<const std::uint8_t> bytes, std::string name,
                                 std::string* error) {
  return Parse(bytes, std::move(name), error);
}

// Walks the chunks after the 12-byte RIFF header, skipping unknown ones, until it reaches the
// samples. The format is judged only after the walk, and Make applies the remaining limits.
std::shared_ptr<AudioClip> AudioClip::Parse(std::span<const std::uint8_t> bytes, std::string name,
                                            std::string* error) {
  const auto fail = [&](const char* why) {
    SetError(error, name + ": " + why);
    return nullptr;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF/WAVE file");
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  bool have_fmt = false;
  std::span<const std::uint8_t> pcm;
  bool have_data = false;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + pos;
    const std::uint32_t size = ReadU32(chunk + 4);
    const size_t body = pos + 8;
    // Cannot wrap, as the loop condition guarantees the 8-byte chunk header fits. Sizes are
    // compared with this remainder rather than added to pos first.
    const size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The 16 bytes required here cover every field read below; the last, the bit depth, takes up
      // bytes 14 and 15 of the body.
      if (size < 16 || size > available) return fail("broken fmt chunk");
      format = ReadU16(chunk + 8);
      channels = ReadU16(chunk + 10);
      rate = ReadU32(chunk + 12);
      bits = ReadU16(chunk + 22);
      if (format == kFormatExtensible) {
        // The sub-format GUID starts with the real format tag.
        if (size < 40) return fail("broken extensible fmt chunk");
        format = ReadU16(chunk + 8 + 24);
      }
      have_fmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Streams cut short (or written with a placeholder size) keep what is there.
      pcm = bytes.subspan(body, std::min<size_t>(size, available));
      have_data = true;
      // The walk ends at the samples, so a fmt chunk placed after them is not seen and the file is
      // refused.
      break;
    }
    if (size > available) break;
    // Chunks are padded to an even length: a body of 5 bytes is followed by one pad byte, so the
    // next header is 6 bytes on.
    pos = body + size + (size & 1u);
  }
  if (!have_fmt) return fail("no fmt chunk");
  if (!have_data) return fail("no data chunk");
  if (format != kFormatPcm) return fail("not PCM");
  if (bits != 8 && bits != 16) return fail("only 8- and 16-bit samples are supported");
  // Checked while still unsigned, so the cast to int below cannot turn a huge rate negative. Make
  // checks the lower limit.
  if (rate > 192000u) return fail("sample rate out of range");
  std::vector<int16_t> samples;
  if (bits == 16) {
    // The division drops an odd last byte, which a cut file may have.
    samples.resize(pcm.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>(ReadU16(pcm.data() + 2 * i));
  } else {
    samples.resize(pcm.size());
    // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>((static_cast<int>(pcm[i]) - 128) * 256);
  }
  // Drops an incomplete last frame, which Make would refuse: 7 stereo samples become 6. Zero
  // channels skip the modulo and are refused by Make.
  if (channels > 0) samples.resize(samples.size() - samples.size() % channels);
  return Make(std::move(name), channels, static_cast<int>(rate), std::move(samples), error);
}

AudioClipPtr AudioClip::LoadWav(const std::filesystem::path& file, std::string* error,
                                std::string content_path) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SetError(error, file.string() + ": cannot open");
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure. Using 0 instead avoids a huge allocation, and the stream test after
  // the read reports the error.
  std::vector<std::uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) {
    SetError(error, file.string() + ": cannot read");
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip = Parse(bytes, file.string(), error);
  if (clip) clip->content_path_ = std::move(content_path);
  return clip;
}

bool AudioClip::SaveWav(const std::filesystem::path& file, std::string* error) const {
  if (streamed()) {
    SetError(error, name_ + ": a streamed clip has no samples to save");
    return false;
  }
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(data_.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header: 44 header bytes less 8 is 36, plus the
  // samples.
  PutU32(out, 36 + data_bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, 16);
  PutU16(out, kFormatPcm);
  PutU16(out, static_cast<std::uint16_t>(channels_));
  PutU32(out, static_cast<std::uint32_t>(frequency_));
  // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
  PutU32(out, static_cast<std::uint32_t>(frequency_ * channels_ * 2));
  PutU16(out, static_cast<std::uint16_t>(channels_ * 2));
  PutU16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutU32(out, data_bytes);
  for (int16_t s : data_) PutU16(out, static_cast<std::uint16_t>(s));

  // The temporary file sits beside the target, so the rename stays within one directory.
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Flushing brings out buffered write errors before the rename can replace the old file. The
    // enclosing block closes the stream first.
    if (!f.flush()) {
      SetError(error, tmp.string() + ": cannot write");
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    SetError(error, file.string() + ": " + ec.message());
    // Reuses ec, so the rename's message has to be taken before this call.
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// Null is a valid value meaning no clip. On failure v stays empty and the error is set.
bool FieldCodec<AudioClipPtr>::Read(const Json& j, AudioClipPtr& v, LoadContext&, std::string* e) {
  v.reset();
  if (j.is_null()) return true;
  if (!j.is_string()) return *e = "expected a clip path (string), got " + JsonKind(j), false;
  Engine* engine = Engine::Current();
  if (!engine) return *e = "no engine to load clips", false;
  v = AudioSystem::Ensure(*engine).LoadClip(j.get<std::string>(), e);
  return v != nullptr;
}

Json FieldCodec<AudioClipPtr>::Write(const AudioClipPtr& v, SaveContext&) {
  // A generated clip has no path and is written as null, so it reads back as no clip.
  if (!v || v->content_path().empty()) return nullptr;
  return v->content_path();
}

}  // namespace rl
