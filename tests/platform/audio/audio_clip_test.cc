/*
 * Round-trips PCM clips through WAV files, feeds hand-built WAV bytes to the parser and opens an
 * Ogg Vorbis track for streaming. A byte builder makes both the good and the faulty inputs in
 * memory, so a parser case needs no file on disk. Refusals are checked twice over: the result is
 * null and the error string holds the expected reason. The streaming test compares the clip's own
 * figures with those of a real decoder opened on the same file.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/vorbis_stream.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// A RIFF/WAVE file of the given fmt fields around `data`.
std::vector<std::uint8_t> Wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                              std::uint16_t bits, const std::vector<std::uint8_t>& data,
                              bool with_data = true) {
  std::vector<std::uint8_t> out;
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  // Byte by byte: GCC 12 misreads a range insert of string literals as an overflow.
  const auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  // The RIFF size stays 0, so these inputs parse only if the reader does not rely on it.
  u32(0);
  tag("WAVE");
  tag("LIST");  // a chunk readers must skip, odd-sized so the pad byte counts
  u32(3);
  // Three payload bytes and one pad byte: a reader that advanced by the stated 3 would look for
  // the next tag one byte early.
  out.insert(out.end(), {'a', 'b', 'c', 0});
  tag("fmt ");
  u32(16);
  u16(format);
  u16(channels);
  u32(rate);
  u32(rate * channels * bits / 8);
  u16(static_cast<std::uint16_t>(channels * bits / 8));
  u16(bits);
  if (with_data) {
    tag("data");
    u32(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

TEST(AudioClipTest, SavedStereoClipReadsBackSampleForSample) {
  std::vector<int16_t> samples;
  // The ramp starts at -32768 and wraps after i = 675, so it covers nearly the full 16-bit range,
  // and neighbours differ enough to show swapped channels.
  for (int i = 0; i < 2000; ++i) samples.push_back(static_cast<int16_t>((i * 97) % 65536 - 32768));
  std::string error;
  const AudioClipPtr clip = AudioClip::Create("ramp", 2, 32000, samples, &error);
  ASSERT_TRUE(clip) << error;
  // samples() counts per channel: 2000 interleaved values over 2 channels make 1000.
  EXPECT_EQ(clip->samples(), 1000);
  EXPECT_FLOAT_EQ(clip->length(), 1000.0f / 32000.0f);

  const fs::path file =
      fs::temp_directory_path() / ("rl_clip_" + std::to_string(getpid()) + ".wav");
  ASSERT_TRUE(clip->SaveWav(file, &error)) << error;
  const AudioClipPtr back = AudioClip::LoadWav(file, &error);
  // Removed before the assertion below, which leaves the test at once when loading failed.
  fs::remove(file);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->frequency(), 32000);
  EXPECT_EQ(back->data(), samples);
  EXPECT_NE(back->id(), clip->id());
}

TEST(AudioClipTest, EightBitPcmIsWidenedAndBadFilesAreRefusedWithAReason) {
  std::string error;
  const AudioClipPtr eight =
      AudioClip::ParseWav(Wav(1, 1, 11025, 8, {0, 128, 255, 64}), "u8", &error);
  ASSERT_TRUE(eight) << error;
  // Unsigned bytes are centred on 128 and scaled by 256: 255 becomes 127 * 256 = 32512, and 64
  // becomes -64 * 256 = -16384.
  EXPECT_EQ(eight->data(), (std::vector<int16_t>{-32768, 0, 32512, -16384}));

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "not a RIFF/WAVE"},
      {"float", Wav(3, 1, 44100, 32, {0, 0, 0, 0}), "not PCM"},
      {"24-bit", Wav(1, 1, 44100, 24, {0, 0, 0}), "8- and 16-bit"},
      {"no data", Wav(1, 1, 44100, 16, {}, false), "no data chunk"},
      {"6 channels", Wav(1, 6, 44100, 16, std::vector<std::uint8_t>(12)), "channels"},
      {"zero rate", Wav(1, 1, 0, 16, {0, 0}), "sample rate"},
  };
  for (const Case& c : cases) {
    // Cleared so that a message left by the previous case cannot satisfy this one.
    error.clear();
    EXPECT_FALSE(AudioClip::ParseWav(c.bytes, c.name, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  // A file cut off inside its data keeps the whole frames that are there.
  std::vector<std::uint8_t> cut = Wav(1, 2, 22050, 16, std::vector<std::uint8_t>(40, 1));
  // 40 data bytes at 4 bytes a frame are 10 frames; 33 remain, which is 8 whole frames and one
  // stray byte, while the chunk header still says 40.
  cut.resize(cut.size() - 7);
  const AudioClipPtr partial = AudioClip::ParseWav(cut, "cut", &error);
  ASSERT_TRUE(partial) << error;
  EXPECT_EQ(partial->samples(), 8);
}

}  // namespace
}  // namespace rl

namespace rl {
namespace {

// Music is Ogg Vorbis, opened for streaming: its format and length are read, its samples are
// not (they are decoded only by a backend that plays them).
TEST(AudioClipTest, MusicIsStreamedNotDecodedAndOtherFilesAreRefused) {
  std::string error;
  const AudioClipPtr music = AudioClip::OpenStream(
      fs::path(RL_BUILD_CONTENT_DIR) / "sounds/music_menu.ogg", &error, "sounds/music_menu.ogg");
  ASSERT_TRUE(music) << error;
  EXPECT_TRUE(music->streamed());
  EXPECT_TRUE(music->data().empty());
  EXPECT_EQ(music->channels(), 2);
  EXPECT_EQ(music->frequency(), 22050);
  EXPECT_GT(music->length(), 60.0f);
  EXPECT_LT(music->length(), 70.0f);
  EXPECT_EQ(music->content_path(), "sounds/music_menu.ogg");
  // What the pages say is what the decoder finds.
  const std::unique_ptr<VorbisStream> decoder = VorbisStream::Open(music->stream_file(), &error);
  ASSERT_TRUE(decoder) << error;
  EXPECT_EQ(decoder->frames(), music->samples());
  EXPECT_EQ(decoder->channels(), 2);
  // A streamed clip has an empty data(), so there is nothing to write and saving must report
  // failure.
  EXPECT_FALSE(music->SaveWav(fs::temp_directory_path() / "rl-streamed.wav", &error));

  for (const char* other : {"sounds/engine_idle.wav", "sounds/no_such_track.ogg"}) {
    SCOPED_TRACE(other);
    error.clear();
    EXPECT_FALSE(AudioClip::OpenStream(fs::path(RL_BUILD_CONTENT_DIR) / other, &error));
    EXPECT_NE(error.find("not an Ogg Vorbis file"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace rl
