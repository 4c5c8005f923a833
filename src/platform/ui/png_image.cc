#include "platform/ui/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/engine/json_file.h"

namespace rl {
namespace {

constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;
constexpr png_uint_32 kMaxChunks = 128;
// libpng allocates what a text, profile or other ancillary chunk's length field says before it
// reads the chunk, past png_set_chunk_malloc_max; none of them changes the RGBA pixels, so they
// are all skipped unread, as unknown chunks are. Only tRNS (transparency) is kept.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
    "tEXt\0tIME\0zTXt\0acTL\0fcTL\0fdAT";
constexpr int kSkippedChunkCount = sizeof kSkippedChunks / 5;

// libpng reports errors by longjmp. Everything it may jump across lives in these plain structs
// and in the phase functions below, which hold nothing with a destructor; the C++ objects are
// made between the phases.
struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

struct Failure {
  char text[160];
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->size - source->pos < count) png_error(png, "the data ends early");
  std::memcpy(out, source->data + source->pos, count);
  source->pos += count;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(failure->text, sizeof failure->text, "%s", message ? message : "broken PNG");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool ReadInfo(png_structp png, png_infop info, Source* source) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, PngImage::kMaxSide, PngImage::kMaxSide);
  png_set_chunk_cache_max(png, kMaxChunks);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  png_set_read_fn(png, source, &ReadFromSource);
  png_read_info(png, info);
  return true;
}

// Every layout becomes RGBA8.
bool SetUpRgba8(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparent colour to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// One read of one PNG: creates libpng's state, reads the header and frees it all at the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : source_{bytes.data(), bytes.size(), 0} {}
  ~Reader() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool ReadHeader(std::string* why) {
    // The signature is checked first: other formats never reach a decoder.
    constexpr std::size_t kSignature = 8;
    if (source_.size > PngImage::kMaxEncodedBytes) {
      *why = "larger than " + std::to_string(PngImage::kMaxEncodedBytes) + " bytes";
      return false;
    }
    if (source_.size < kSignature || png_sig_cmp(source_.data, 0, kSignature) != 0) {
      *why = "not a PNG picture";
      return false;
    }
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure_, &OnError, &OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
      *why = "out of memory";
      return false;
    }
    if (!ReadInfo(png_, info_, &source_)) return Fail(why);
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    if (std::int64_t{width_} * height_ > PngImage::kMaxPixels) {
      *why = std::to_string(width_) + " x " + std::to_string(height_) + " pixels, more than " +
             std::to_string(PngImage::kMaxPixels);
      return false;
    }
    return true;
  }

  bool ReadPixels(std::vector<std::uint8_t>* rgba, std::string* why) {
    if (!SetUpRgba8(png_, info_)) return Fail(why);
    const std::size_t stride = std::size_t{width_} * 4;
    if (png_get_rowbytes(png_, info_) != stride || png_get_channels(png_, info_) != 4) {
      *why = "broken PNG: rows are not RGBA8 after conversion";
      return false;
    }
    rgba->assign(stride * height_, 0);
    std::vector<png_bytep> rows(height_);
    for (png_uint_32 y = 0; y < height_; ++y) rows[y] = rgba->data() + y * stride;
    if (!ReadRows(png_, rows.data())) return Fail(why);
    return true;
  }

  png_uint_32 width() const { return width_; }
  png_uint_32 height() const { return height_; }

 private:
  bool Fail(std::string* why) {
    *why = std::string("broken PNG: ") + failure_.text;
    return false;
  }

  Source source_;
  Failure failure_{};
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_uint_32 width_ = 0;
  png_uint_32 height_ = 0;
};

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool ReadFile(const std::filesystem::path& file, std::string* bytes, std::string* why) {
  switch (ReadFileBounded(file, PngImage::kMaxEncodedBytes, bytes, why)) {
    case FileRead::kOk:
      return true;
    case FileRead::kMissing:
      *why = "no such file";
      return false;
    case FileRead::kFailed:
      return false;
  }
  return false;
}

}  // namespace

std::optional<PngImage> PngImage::Decode(std::span<const std::uint8_t> png, std::string* why) {
  Reader reader(png);
  PngImage image;
  if (!reader.ReadHeader(why) || !reader.ReadPixels(&image.rgba_, why)) return std::nullopt;
  image.width_ = static_cast<int>(reader.width());
  image.height_ = static_cast<int>(reader.height());
  return image;
}

std::optional<PngImage> PngImage::DecodeFile(const std::filesystem::path& file, std::string* why) {
  std::string bytes;
  if (!ReadFile(file, &bytes, why)) return std::nullopt;
  return Decode(Bytes(bytes), why);
}

bool PngImage::ReadSize(std::span<const std::uint8_t> png, int* width, int* height,
                        std::string* why) {
  Reader reader(png);
  if (!reader.ReadHeader(why)) return false;
  *width = static_cast<int>(reader.width());
  *height = static_cast<int>(reader.height());
  return true;
}

bool PngImage::ReadFileSize(const std::filesystem::path& file, int* width, int* height,
                            std::string* why) {
  std::string bytes;
  return ReadFile(file, &bytes, why) && ReadSize(Bytes(bytes), width, height, why);
}

}  // namespace rl
