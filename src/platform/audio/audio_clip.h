#pragma once
// A sound: 16-bit PCM, mono or stereo, interleaved, at any rate from 8 to 192 kHz. Clips are
// immutable and shared (std::shared_ptr<const AudioClip>). A clip either holds its samples
// (WAV, generated; backends upload each once) or is streamed: an Ogg Vorbis file (music) of
// which only the format and length are known here; a backend that plays it decodes it from the
// file as it goes (VorbisStream), and one that plays nothing (headless) never decodes it.
//
// In scene files a clip field is a path inside the content folder, "sounds/engine_idle.wav" or
// "sounds/music_menu.ogg", loaded (once per engine) when the file is read; a bad or missing file
// refuses the scene.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/field_codec.h"

namespace rl {

class AudioClip {
 public:
  struct Private {};  // construction goes through the factories, which validate
  AudioClip(Private, std::string name, int channels, int frequency, std::vector<int16_t> samples);

  // nullptr with *error for channels other than 1 or 2, a rate outside 8000..192000 Hz or a
  // sample count that is not a whole number of frames.
  static std::shared_ptr<const AudioClip> Create(std::string name, int channels, int frequency,
                                                 std::vector<int16_t> samples,
                                                 std::string* error = nullptr);
  // RIFF/WAVE with PCM 8- or 16-bit, mono or stereo (also WAVE_FORMAT_EXTENSIBLE carrying PCM).
  static std::shared_ptr<const AudioClip> ParseWav(std::span<const std::uint8_t> bytes,
                                                   std::string name, std::string* error);
  // content_path is remembered for scene files that name the clip.
  static std::shared_ptr<const AudioClip> LoadWav(const std::filesystem::path& file,
                                                  std::string* error,
                                                  std::string content_path = {});
  // Ogg Vorbis, its format and length read from its first and last pages, not decoded: a
  // streamed clip.
  static std::shared_ptr<const AudioClip> OpenStream(const std::filesystem::path& file,
                                                     std::string* error,
                                                     std::string content_path = {});
  // 16-bit PCM WAV, written to a temporary file and renamed, so a reader never sees half a file.
  // False for a streamed clip.
  bool SaveWav(const std::filesystem::path& file, std::string* error) const;

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Frames (one sample per channel).
  int samples() const { return frames_; }
  float length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }
  // Empty for a streamed clip.
  const std::vector<int16_t>& data() const { return data_; }
  bool streamed() const { return !stream_file_.empty(); }
  const std::filesystem::path& stream_file() const { return stream_file_; }
  // Unique for the process; backends key their uploaded buffers by it.
  std::uint64_t id() const { return id_; }

  // The content path it was loaded from ("" for generated clips); what scene files write back.
  const std::string& content_path() const { return content_path_; }

 private:
  static std::shared_ptr<AudioClip> Make(std::string name, int channels, int frequency,
                                         std::vector<int16_t> samples, std::string* error);
  static std::shared_ptr<AudioClip> Parse(std::span<const std::uint8_t> bytes, std::string name,
                                          std::string* error);

  std::string name_;
  std::string content_path_;
  int channels_;
  int frequency_;
  std::vector<int16_t> data_;
  int frames_;
  std::filesystem::path stream_file_;
  std::uint64_t id_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

template <>
struct FieldCodec<AudioClipPtr> {
  static std::string TypeName() { return "audio clip"; }
  static bool Read(const Json& j, AudioClipPtr& v, LoadContext& ctx, std::string* e);
  static Json Write(const AudioClipPtr& v, SaveContext& ctx);
};

}  // namespace rl
