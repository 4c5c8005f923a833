/*
 * Reads Ogg Vorbis in two ways: Probe parses a few bytes of the first and last pages itself to
 * learn format and length, while Open creates an stb_vorbis decoder that the object owns and
 * closes. Both accept only mono or stereo with a positive length. Read and Rewind move the
 * decoder's single position, so each Read continues where the last one ended.
 */
#include "platform/audio/vorbis_stream.h"

// Debian's libstb holds the decoder itself; this is its declarations only.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <vector>

namespace rl {
namespace {

// Little-endian, from the highest byte down: 44 AC 00 00 gives 44100. The result holds at most 8
// bytes.
std::uint64_t ReadLE(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::optional<VorbisStream::Format> VorbisStream::Probe(const std::filesystem::path& file,
                                                        std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": not an Ogg Vorbis file (" + why + ")";
    return std::nullopt;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot open");
  // First page: 27 header bytes, the segment table, then the identification packet:
  // 0x01 "vorbis", version (4), channels (1), rate (4).
  std::array<unsigned char, 27 + 255 + 16> head{};
  // A file shorter than the buffer puts the stream in a failed state but still delivers its bytes,
  // so the checks use gcount, and the state is cleared before seeking.
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  const size_t got = static_cast<size_t>(in.gcount());
  if (got < 27 || std::memcmp(head.data(), "OggS", 4) != 0) return fail("no Ogg page");
  // Byte 26 counts the segment table's entries, one byte each. With one entry the packet starts at
  // 28, the channel count is at 39 and the rate at 40.
  const size_t packet = 27 + head[26];
  if (got < packet + 16 || head[packet] != 1 || std::memcmp(&head[packet + 1], "vorbis", 6) != 0)
    return fail("no Vorbis identification header");
  Format format;
  format.channels = head[packet + 11];
  format.frequency = static_cast<int>(ReadLE(&head[packet + 12], 4));
  // Last page: its granule position is the number of frames in the track.
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // An Ogg page is at most 65307 bytes, so this much reaches back to the start of a page that ends
  // the file.
  const std::streamoff tail_size = std::min<std::streamoff>(size, 65536);
  std::vector<unsigned char> tail(static_cast<size_t>(tail_size));
  in.seekg(size - tail_size);
  in.read(reinterpret_cast<char*>(tail.data()), tail_size);
  if (!in) return fail("cannot read its end");
  // Scans backwards, so the first match is the last page. Starting 27 bytes before the end keeps a
  // whole page header in bounds; a shorter tail skips the loop, and frames stays 0 and is refused
  // below.
  for (size_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
    if (std::memcmp(&tail[at], "OggS", 4) == 0 && tail[at + 4] == 0) {
      format.frames = static_cast<long>(ReadLE(&tail[at + 6], 8));
      break;
    }
  }
  if (format.channels < 1 || format.channels > 2 || format.frequency <= 0 || format.frames <= 0)
    return fail(std::to_string(format.channels) + " channels, " + std::to_string(format.frequency) +
                " Hz, " + std::to_string(format.frames) + " frames");
  return format;
}

std::unique_ptr<VorbisStream> VorbisStream::Open(const std::filesystem::path& file,
                                                 std::string* error) {
  int code = 0;
  stb_vorbis* decoder = stb_vorbis_open_filename(file.c_str(), &code, nullptr);
  if (!decoder) {
    if (error)
      *error = file.string() + ": not an Ogg Vorbis file (stb_vorbis error " +
               std::to_string(code) + ")";
    return nullptr;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(decoder);
  const long frames = static_cast<long>(stb_vorbis_stream_length_in_samples(decoder));
  if (info.channels < 1 || info.channels > 2 || frames <= 0) {
    // No VorbisStream owns the decoder yet, so it must be closed by hand here.
    stb_vorbis_close(decoder);
    if (error)
      *error = file.string() + ": Ogg Vorbis with " + std::to_string(info.channels) +
               " channels and " + std::to_string(frames) + " frames is not playable";
    return nullptr;
  }
  return std::unique_ptr<VorbisStream>(
      new VorbisStream(decoder, info.channels, static_cast<int>(info.sample_rate), frames));
}

VorbisStream::~VorbisStream() {
  stb_vorbis_close(decoder_);
}

int VorbisStream::Read(std::int16_t* out, int frames) {
  if (frames <= 0) return 0;
  // The decoder wants the buffer size in 16-bit values but returns frames: 1024 stereo frames are
  // passed as 2048.
  return stb_vorbis_get_samples_short_interleaved(decoder_, channels_, out, frames * channels_);
}

bool VorbisStream::Rewind() {
  return stb_vorbis_seek_start(decoder_) != 0;
}

}  // namespace rl
