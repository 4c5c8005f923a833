/*
 * Feeds the PNG decoder pictures encoded on the spot and checks both what it accepts and what it
 * refuses. The helpers write a small valid PNG in memory, then patch its header or cut it to make
 * hostile variants, so no picture files are needed. Refusals are matched by a fragment of the
 * reported reason, and the last test measures the process's peak memory around a failed decode.
 */
#include "platform/ui/png_image.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace rl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Write callback for stb: the encoded data can arrive in several pieces, so each is added to the
// end of the vector passed as context.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

Bytes Png(int w, int h, int comp, const Bytes& pixels) {
  Bytes out;
  // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
  // void.
  EXPECT_NE(stbi_write_png_to_func(&Append, &out, w, h, comp, pixels.data(), w * comp), 0);
  return out;
}

// Big-endian, as PNG stores its integers: i = 0 takes the top eight bits.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The same file with a header claiming another size and layout, its checksum made good so only
// the claim itself can be refused.
Bytes Claiming(Bytes png, std::uint32_t w, std::uint32_t h, std::uint8_t depth,
               std::uint8_t colour_type) {
  // The 8-byte signature and the header chunk's length and type come first, which puts the width
  // at 16 and the height at 20.
  Put32(&png[16], w);
  Put32(&png[20], h);
  png[24] = depth;
  png[25] = colour_type;
  // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from offset
  // 12.
  Put32(&png[29], static_cast<std::uint32_t>(crc32(0, &png[12], 17)));
  return png;
}

TEST(PngImageTest, EveryChannelLayoutComesOutAsRgba8) {
  for (int comp = 1; comp <= 4; ++comp) {
    SCOPED_TRACE("channels " + std::to_string(comp));
    Bytes pixels(3 * 2 * comp);
    // Steps of 40 repeat modulo 256 only after 32 bytes, and there are at most 24, so all values
    // differ and a swapped channel shows.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(40 * i + 7);
    std::string why;
    const auto image = PngImage::Decode(Png(3, 2, comp, pixels), &why);
    ASSERT_TRUE(image) << why;
    ASSERT_EQ(image->width(), 3);
    ASSERT_EQ(image->height(), 2);
    ASSERT_EQ(image->rgba().size(), 3u * 2 * 4);
    for (int p = 0; p < 6; ++p) {
      const std::uint8_t* in = &pixels[p * comp];
      const std::uint8_t* out = &image->rgba()[p * 4];
      const bool grey = comp <= 2, alpha = comp == 2 || comp == 4;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(out[c], grey ? in[0] : in[c]) << p;
      EXPECT_EQ(out[3], alpha ? in[comp - 1] : 255) << p;
    }
  }
}

TEST(PngImageTest, RefusesAnythingButAWholePngWithinTheCaps) {
  const Bytes rgba(4 * 4 * 4, 90);
  const Bytes good = Png(4, 4, 4, rgba);
  Bytes jpeg;
  ASSERT_NE(stbi_write_jpg_to_func(&Append, &jpeg, 4, 4, 4, rgba.data(), 90), 0);
  Bytes bad_crc = good;
  // The closing chunk takes 12 bytes and the checksum before it 4, so this byte is still covered
  // by that checksum.
  bad_crc[good.size() - 20] ^= 0x40;  // inside the pixel data
  Bytes too_big(PngImage::kMaxEncodedBytes + 1, 0);
  // Starts as a valid PNG, so the size is the only ground for refusal.
  std::copy(good.begin(), good.end(), too_big.begin());
  struct Case {
    const char* what;
    Bytes bytes;
    const char* why;
  };
  const Case cases[] = {
      {"a JPEG", jpeg, "not a PNG picture"},
      {"nothing", {}, "not a PNG picture"},
      {"cut short", Bytes(good.begin(), good.begin() + good.size() / 2), "broken PNG"},
      {"a damaged checksum", bad_crc, "broken PNG"},
      {"wider than 8192", Claiming(good, 8193, 1, 8, 6), "broken PNG"},
      // A few dozen bytes asking for 8192 x 8192 16-bit RGBA, half a gigabyte decoded.
      {"more pixels than the cap", Claiming(good, 8192, 8192, 16, 6), "more than"},
      {"pixels missing", Claiming(good, 4096, 4096, 8, 6), "broken PNG"},
      {"larger than the cap", too_big, "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(PngImage::Decode(c.bytes, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  int w = 0, h = 0;
  std::string why;
  EXPECT_FALSE(PngImage::ReadSize(Claiming(good, 8192, 8192, 16, 6), &w, &h, &why));
  // Decode refuses these same bytes for missing pixels, but ReadSize accepts them since it goes by
  // the header.
  ASSERT_TRUE(PngImage::ReadSize(Claiming(good, 4096, 4096, 8, 6), &w, &h, &why)) << why;
  EXPECT_EQ(w, 4096);
  EXPECT_EQ(h, 4096);
}

// Peak virtual memory: an allocation counts even while none of its pages is touched.
long VmPeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // stol skips the blanks after the label and stops before the unit.
    if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7));
  }
  return -1;
}

TEST(PngImageTest, NoChunkIsAllocatedFromWhatItsLengthClaims) {
  // 33 bytes are the signature (8) and the whole header chunk (25), so the cut falls exactly
  // between chunks.
  Bytes png = Png(4, 4, 4, Bytes(4 * 4 * 4, 90));
  // After the header: a text chunk claiming 1.9 GB, and the file ends.
  png.resize(33);
  // The explicit 4 keeps the zero bytes of the length, at which a plain C string would end.
  const std::string text_chunk = std::string("\x72\x00\x00\x0f", 4) + "tEXtTitle";
  png.insert(png.end(), text_chunk.begin(), text_chunk.end());
  const long before = VmPeakKb();
  ASSERT_GT(before, 0);
  std::string why;
  EXPECT_FALSE(PngImage::Decode(png, &why));
  EXPECT_EQ(why, "broken PNG: the data ends early");
  // The limit is 256 MB in kB, far below the claimed 1.9 GB. The peak never falls, so even a
  // buffer freed before Decode returned would count.
  EXPECT_LT(VmPeakKb() - before, 256 * 1024);
}

}  // namespace
}  // namespace rl
