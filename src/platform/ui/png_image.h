#pragma once
// A decoded picture, RGBA8 with rows top first. Every picture the game shows goes through here:
// content textures and sprites, UI pictures, and bytes downloaded at run time. Only PNG is
// decoded (by libpng); anything else is refused before a decoder sees it. The caps are set
// before libpng reads a byte, so no size written in a file is allocated unchecked:
//   encoded size   kMaxEncodedBytes (32 MiB); a larger file is not read
//   width, height  kMaxSide (8192) each
//   pixels         kMaxPixels (16 Mi, 64 MiB decoded)
//   other chunks   skipped unread (text, colour profiles, ...), as none changes the pixels
// Grey, palette, 16-bit, transparent-colour and interlaced PNGs all come out as RGBA8.
// Safe to use from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rl {

class PngImage {
 public:
  static constexpr std::size_t kMaxEncodedBytes = std::size_t{32} << 20;
  static constexpr int kMaxSide = 8192;
  static constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

  // nullopt with *why (one line) when `png` is not a whole PNG within the caps.
  static std::optional<PngImage> Decode(std::span<const std::uint8_t> png, std::string* why);
  static std::optional<PngImage> DecodeFile(const std::filesystem::path& file, std::string* why);
  // The size from the header alone (the chunks before the pixels, checked as Decode checks
  // them); the pixels are neither decoded nor checked.
  static bool ReadSize(std::span<const std::uint8_t> png, int* width, int* height,
                       std::string* why);
  static bool ReadFileSize(const std::filesystem::path& file, int* width, int* height,
                           std::string* why);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  PngImage() = default;

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace rl
