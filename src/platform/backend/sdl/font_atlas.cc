/*
 * Bakes a fixed set of glyphs into one texture per whole pixel size and lays UTF-8 text out as
 * quads over it. A size is baked when first asked for, which uploads to GL and so needs a current
 * context. Layout, LineHeight and Touch mark the size as used; BeginFrame drops the unmarked ones
 * when too many have gathered, and raises generation_ because earlier layouts may name their
 * textures. The font's bytes stay in file_, since each new size is rasterised from them.
 */
#include "platform/backend/sdl/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

namespace rl {
namespace {

// A run of consecutive code points: {0x20, 95} covers 0x20 to 0x7E.
struct Range {
  char32_t first;
  int count;
};
// Printable ASCII, Latin-1 and Latin Extended-A (Turkish), then typographic marks, the
// currency signs a shop might show, the four arrows that name the arrow keys and the minus
// sign of a split time.
constexpr std::array<Range, 8> kRanges = {{{0x20, 95},
                                           {0xA0, 96},
                                           {0x100, 128},
                                           {0x2013, 2},
                                           {0x2018, 16},
                                           {0x20AC, 15},
                                           {0x2190, 4},
                                           {0x2212, 1}}};

int TotalGlyphs() {
  int n = 0;
  for (const Range& r : kRanges) n += r.count;
  return n;
}

}  // namespace

struct FontAtlas::Face {
  int pixel_size = 0;
  bool used = true;  // laid out since the last BeginFrame
  int atlas_size = 0;
  GlTexture texture;
  std::vector<stbtt_packedchar> chars;  // kRanges, in order
  float ascent = 0, line_height = 0;
  int question_mark = 0;  // index in chars

  // Index into chars for a code point, or -1.
  int Find(char32_t c) const {
    // Counts the glyphs of the ranges already passed. U+00E9 misses the first range (95 glyphs)
    // and is 73 into the second, giving index 168.
    int base = 0;
    for (const Range& r : kRanges) {
      if (c >= r.first && c < r.first + static_cast<char32_t>(r.count))
        return base + static_cast<int>(c - r.first);
      base += r.count;
    }
    return -1;
  }
};

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the number of continuation bytes; a stray continuation byte or
    // a lead of 0xF8 and above gives -1. C3 A9 has one: 0x03 shifted left by 6, joined with 0x29,
    // is 0xE9.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text fails here, before the loop could read beyond it.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cont >> 6) != 2) ok = false;
      c = (c << 6) | (cont & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so decoding picks up again at the next good one: C3 41 gives
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

FontAtlas::FontAtlas(std::vector<unsigned char> font_file) : file_(std::move(font_file)) {}
FontAtlas::~FontAtlas() = default;

std::unique_ptr<FontAtlas> FontAtlas::Load(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read font " + path.string();
    return nullptr;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  // The empty test comes first because the library reads the header without being told the data's
  // size.
  if (data.empty() || stbtt_GetFontOffsetForIndex(data.data(), 0) < 0 ||
      !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    *error = path.string() + " is not a TrueType font";
    return nullptr;
  }
  return std::make_unique<FontAtlas>(std::move(data));
}

std::unique_ptr<FontAtlas> FontAtlas::LoadDefault(const std::filesystem::path& content_dir,
                                                  std::string* error) {
  const std::filesystem::path bundled = content_dir / "fonts" / "DejaVuSans.ttf";
  std::error_code ec;
  // With the error_code overload, a failed lookup counts as "not there" and falls through to the
  // system font instead of throwing.
  if (std::filesystem::is_regular_file(bundled, ec)) return Load(bundled, error);
  return Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error);
}

void FontAtlas::BeginFrame() {
  constexpr size_t kKeptSizes = 8;
  // The flags still describe the frame just ended, so this must run before they are cleared below.
  // Every unused size goes, not just the surplus over eight, while sizes in use stay even when
  // there are more.
  if (faces_.size() > kKeptSizes &&
      std::erase_if(faces_, [](const auto& kv) { return !kv.second->used; }) > 0)
    ++generation_;
  for (auto& [size, face] : faces_) face->used = false;
}

FontAtlas::Face& FontAtlas::FaceFor(int pixel_size) {
  auto& slot = faces_[pixel_size];
  if (slot) {
    slot->used = true;
    return *slot;
  }
  slot = std::make_unique<Face>();
  Face& face = *slot;
  face.pixel_size = pixel_size;
  face.chars.resize(static_cast<size_t>(TotalGlyphs()));

  // Room for every glyph's box with padding and 2x horizontal oversampling, plus slack.
  const double cell = (pixel_size + 4.0) * (pixel_size * 2 + 4.0);
  // At 16 pixels the cell is 20 x 36 = 720, and 357 glyphs with slack need about 334,000 texels:
  // 512 squared is too small, so 1024 is chosen.
  int size = 128;
  while (static_cast<double>(size) * size < cell * TotalGlyphs() * 1.3 && size < 4096) size *= 2;
  std::vector<unsigned char> pixels;
  // The estimate can fall short, so a failed packing is repeated at double the side. At 4096 the
  // result is taken as it is.
  for (;; size *= 2) {
    pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, pixels.data(), size, size, 0, 1, nullptr)) break;
    stbtt_PackSetOversampling(&pack, 2, 1);
    std::vector<stbtt_pack_range> ranges;
    size_t offset = 0;
    for (const Range& r : kRanges) {
      stbtt_pack_range pr{};
      pr.font_size = static_cast<float>(pixel_size);
      pr.first_unicode_codepoint_in_range = static_cast<int>(r.first);
      pr.num_chars = r.count;
      // The ranges fill chars back to back in kRanges order, which is the numbering Find returns.
      // The library writes through this pointer, so chars must not be resized before packing is
      // done.
      pr.chardata_for_range = &face.chars[offset];
      offset += static_cast<size_t>(r.count);
      ranges.push_back(pr);
    }
    const int ok = stbtt_PackFontRanges(&pack, file_.data(), 0, ranges.data(),
                                        static_cast<int>(ranges.size()));
    stbtt_PackEnd(&pack);
    if (ok || size >= 4096) break;
  }
  face.atlas_size = size;

  stbtt_fontinfo info;
  stbtt_InitFont(&info, file_.data(), stbtt_GetFontOffsetForIndex(file_.data(), 0));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixel_size));
  face.ascent = static_cast<float>(ascent) * scale;
  // Descent is negative in font units, so subtracting it adds the depth below the baseline.
  face.line_height = static_cast<float>(ascent - descent + gap) * scale;
  face.question_mark = face.Find(U'?');

  face.texture.reset(GenTexture());
  // The texture stays bound and the unpack alignment stays at 1 after this, which later GL code
  // inherits.
  glBindTexture(GL_TEXTURE_2D, face.texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Coverage lands in the red channel alone, so a shader has to take its alpha from red.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
  // There are no mipmaps, and GL's default minifying filter would need them for the texture to be
  // complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return face;
}

int FontAtlas::BakedSize(float pixel_size) {
  // Rounding lets near sizes share a texture: 15.6 and 16.3 both use 16. Layouts are measured at
  // this baked size, not at the one asked for.
  return static_cast<int>(std::lround(std::clamp(pixel_size, 4.0f, 200.0f)));
}

// For text drawn again from a kept layout, which would otherwise not mark its size. A size that is
// not baked is left alone.
void FontAtlas::Touch(int baked_size) {
  const auto it = faces_.find(baked_size);
  if (it != faces_.end()) it->second->used = true;
}

float FontAtlas::LineHeight(float pixel_size) {
  return FaceFor(BakedSize(pixel_size)).line_height;
}

TextLayout FontAtlas::Layout(std::string_view utf8, float pixel_size) {
  Face& face = FaceFor(BakedSize(pixel_size));
  TextLayout layout;
  layout.texture = face.texture.get();
  // Starting one ascent down puts the top of the first line at y = 0, with y growing downwards.
  float x = 0, baseline = face.ascent;
  int lines = 1;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c == U'\n') {
      layout.line_widths.push_back(x);
      layout.width = std::max(layout.width, x);
      x = 0;
      baseline += face.line_height;
      ++lines;
      continue;
    }
    int index = face.Find(c);
    // No range holds U+FFFD, so badly encoded bytes also show as a question mark.
    if (index < 0) index = face.question_mark;
    stbtt_aligned_quad q;
    float y = baseline;
    // Advances x to the next pen position. The final 0 turns off snapping to whole pixels, keeping
    // the fractional positions that the horizontal oversampling is there for.
    stbtt_GetPackedQuad(face.chars.data(), face.atlas_size, face.atlas_size, index, &x, &y, &q, 0);
    // A space has an empty box: it moves the pen but needs no quad.
    if (q.x1 > q.x0 && q.y1 > q.y0)
      layout.quads.push_back({q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, lines - 1});
  }
  // The last line has no newline to close it. Empty text therefore still yields one line, of width
  // 0 and full line height.
  layout.line_widths.push_back(x);
  layout.width = std::max(layout.width, x);
  layout.height = face.line_height * static_cast<float>(lines);
  return layout;
}

}  // namespace rl
