#pragma once
// An Ogg Vorbis file decoded as it plays (stb_vorbis reading from disk), so a music track costs
// its decoder's state, about 100 KB, instead of its samples. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

extern "C" {
struct stb_vorbis;
}

namespace rl {

class VorbisStream {
 public:
  struct Format {
    int channels = 0;
    int frequency = 0;
    long frames = 0;  // the whole track
  };
  // The format and length from the file's first and last Ogg pages alone (two small reads, no
  // decoding): what a clip needs to know while nothing plays it. Nothing, with *error, for a
  // file that cannot be read or does not start as Ogg Vorbis.
  static std::optional<Format> Probe(const std::filesystem::path& file, std::string* error);

  // nullptr with *error when the file cannot be opened or is not Ogg Vorbis.
  static std::unique_ptr<VorbisStream> Open(const std::filesystem::path& file, std::string* error);
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  long frames() const { return frames_; }  // the whole track

  // Decodes up to `frames` frames (16-bit, channels() interleaved) into out; fewer only at the
  // end of the track, 0 past it.
  int Read(std::int16_t* out, int frames);
  // Back to the first frame; false when the file cannot seek.
  bool Rewind();

 private:
  VorbisStream(stb_vorbis* decoder, int channels, int frequency, long frames)
      : decoder_(decoder), channels_(channels), frequency_(frequency), frames_(frames) {}

  stb_vorbis* decoder_;
  int channels_;
  int frequency_;
  long frames_;
};

}  // namespace rl
