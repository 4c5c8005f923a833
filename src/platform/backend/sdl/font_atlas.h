#pragma once
// Text for the UI: one TrueType font (DejaVu Sans from the content folder) baked with
// stb_truetype into a coverage texture per pixel size, on first use of that size. Covers
// ASCII, Latin-1 and Latin Extended-A (Turkish included) and a few symbols; other
// characters draw as '?'.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/vector.h"
#include "platform/backend/sdl/gl_handle.h"

namespace rl {

// One glyph's rectangle, in pixels from the top-left of the laid-out text block (y down),
// and its texture coordinates.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float s0, t0, s1, t1;
  int line = 0;
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  std::vector<float> line_widths;  // advance width of each line, for alignment
  float width = 0;                 // widest line
  float height = 0;                // lines x line height
  GLuint texture = 0;
};

class FontAtlas {
 public:
  // nullptr with *error when the file cannot be read or is not a font.
  static std::unique_ptr<FontAtlas> Load(const std::filesystem::path& path, std::string* error);
  // The game's UI font: content/fonts/DejaVuSans.ttf, else the system's copy.
  static std::unique_ptr<FontAtlas> LoadDefault(const std::filesystem::path& content_dir,
                                                std::string* error);

  // Lays out UTF-8 text at a pixel height (clamped to 4..200), lines split at '\n'.
  TextLayout Layout(std::string_view utf8, float pixel_size);
  float LineHeight(float pixel_size);
  // The pixel size Layout bakes `pixel_size` at.
  static int BakedSize(float pixel_size);
  // Keeps the baked size a kept layout uses alive this frame, as Layout would.
  void Touch(int baked_size);
  // Call before a frame's text is laid out: when many sizes have piled up (a window dragged
  // through many sizes), the ones the last frame did not use are freed.
  void BeginFrame();
  size_t baked_sizes() const { return faces_.size(); }
  // Grows whenever baked sizes are freed: a layout kept from an older generation may name a
  // texture that is gone.
  int generation() const { return generation_; }

  explicit FontAtlas(std::vector<unsigned char> font_file);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

 private:
  struct Face;
  Face& FaceFor(int pixel_size);

  std::vector<unsigned char> file_;
  std::map<int, std::unique_ptr<Face>> faces_;
  int generation_ = 0;
};

// Decodes UTF-8; malformed bytes read as U+FFFD, one per byte.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace rl
