/*
 * Each lookup goes first to a cache, then decodes or generates pixels and hands them to Upload,
 * which creates the GL texture. The cache entry owns the texture, while the returned TextureInfo
 * only carries its id and size. Named textures and files share one map, with failures stored as
 * empty entries so they are not tried again. Run-time pictures have their own map, which EndFrame
 * prunes, and the built-in textures are generated on first request. Uploading needs a current GL
 * context.
 */
#include "platform/backend/sdl/texture_cache.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/random.h"

namespace rl {
namespace {

// Value noise on a wrapping lattice, so the generated texture tiles seamlessly.
class TileNoise {
 public:
  TileNoise(int period, uint64_t seed)
      : period_(period), values_(static_cast<size_t>(period * period)) {
    Random random(seed);
    for (float& v : values_) v = random.Value();
  }
  // Blends the four lattice values round the point, first along x, then along y.
  float At(float x, float y) const {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    const float a = Lattice(x0, y0), b = Lattice(x0 + 1, y0);
    const float c = Lattice(x0, y0 + 1), d = Lattice(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
  }

 private:
  // Its slope is zero at 0 and 1, so neighbouring cells meet without a visible crease.
  static float Smooth(float t) { return t * t * (3 - 2 * t); }
  float Lattice(int x, int y) const {
    // In C++ the remainder of a negative number is negative, hence the second step: with period 8,
    // -1 gives -1, then 7.
    const int px = ((x % period_) + period_) % period_, py = ((y % period_) + period_) % period_;
    return values_[static_cast<size_t>(py * period_ + px)];
  }
  int period_;
  std::vector<float> values_;
};

// Appending a path with a leading slash to content_dir_ would replace the folder instead of
// extending it. The test for two dots is on plain text, so a name such as a..b is refused as well.
bool SafeName(std::string_view name) {
  return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos;
}

}  // namespace

TextureCache::TextureCache(std::filesystem::path content_dir)
    : content_dir_(std::move(content_dir)) {}

TextureInfo TextureCache::Upload(const unsigned char* rgba, int width, int height, bool repeat,
                                 GlTexture& owner, bool trilinear) {
  owner.reset(GenTexture());
  glBindTexture(GL_TEXTURE_2D, owner.get());
  // Rows are read as tightly packed, with no padding between them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Needs the base level from the call above, and the minifying filters set below need the full
  // mip chain.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return {owner.get(), width, height};
}

TextureInfo TextureCache::Find(std::string_view name) {
  if (name == "builtin:white") return White();
  if (name == "builtin:ground") return TerrainDetail();
  if (name == "builtin:crate") return Crate();
  // The prefix keeps this entry apart from a sprite of the same name, which is searched in fewer
  // places and clamped rather than repeated.
  const std::string key = "content:" + std::string(name);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second.info;
  const std::string n(name);
  if (!SafeName(n)) {
    Log::Warning("Texture '" + n + "' refused: not a content name");
    // Indexing creates an empty entry, so the next request for this name returns early without a
    // second warning.
    return textures_[key].info;
  }
  return Load(key,
              {content_dir_ / "textures" / (n + ".png"), content_dir_ / "sprites" / (n + ".png"),
               content_dir_ / n},
              true);
}

TextureInfo TextureCache::FindSprite(std::string_view name) {
  const std::string key = "sprite:" + std::string(name);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second.info;
  const std::string n(name);
  if (!SafeName(n)) {
    Log::Warning("Sprite '" + n + "' refused: not a content name");
    return textures_[key].info;
  }
  return Load(key, {content_dir_ / "sprites" / (n + ".png")}, false);
}

TextureInfo TextureCache::FindFile(const std::filesystem::path& path) {
  const std::string key = "file:" + path.string();
  if (auto it = textures_.find(key); it != textures_.end()) return it->second.info;
  return Load(key, {path}, false);
}

TextureInfo TextureCache::Load(const std::string& key,
                               const std::vector<std::filesystem::path>& candidates, bool repeat) {
  // Made before any file is looked at, so that failure is remembered too. std::map keeps the
  // reference valid.
  Entry& entry = textures_[key];
  for (const auto& path : candidates) {
    std::error_code ec;
    // The error_code overload reports a file system error as false instead of throwing, and the
    // search moves on.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    std::string why;
    const std::optional<PngImage> image = PngImage::DecodeFile(path, &why);
    if (!image) {
      Log::Warning("Texture " + path.string() + " cannot be read: " + why);
      // A file that exists but cannot be decoded ends the search; later candidates are not tried
      // in its place.
      return entry.info;
    }
    entry.info = Upload(image->rgba().data(), image->width(), image->height(), repeat,
                        entry.texture, trilinear_);
    return entry.info;
  }
  Log::Warning("Texture not found: " + (candidates.empty() ? key : candidates.front().string()));
  return entry.info;
}

TextureInfo TextureCache::FindPicture(uint64_t key, const PngImage& image) {
  Picture& e = pictures_[key];
  e.used = true;
  // Only the buffer's address and size are compared, not the pixels, so a change made in place
  // would go unnoticed.
  if (e.data == image.rgba().data() && e.size == image.rgba().size()) return e.entry.info;
  e.data = image.rgba().data();
  e.size = image.rgba().size();
  // Resets the old texture and size before the new upload fills them in.
  e.entry = Entry{};
  e.entry.info = Upload(image.rgba().data(), image.width(), image.height(), false, e.entry.texture,
                        trilinear_);
  return e.entry.info;
}

void TextureCache::EndFrame() {
  // Erasing has to come before the flags are cleared, or every picture would go. One requested
  // this frame survives this call and is dropped by the next unless it is requested again.
  std::erase_if(pictures_, [](const auto& kv) { return !kv.second.used; });
  for (auto& [key, e] : pictures_) e.used = false;
}

TextureInfo TextureCache::White() {
  if (!white_.info) {
    const unsigned char pixel[4] = {255, 255, 255, 255};
    white_.info = Upload(pixel, 1, 1, true, white_.texture, trilinear_);
  }
  return white_.info;
}

TextureInfo TextureCache::TerrainDetail() {
  if (terrain_.info) return terrain_.info;
  // Grass with patches of dry earth and fine grain; the tint is mild so vertex colours (slope
  // and height) still decide the overall ground colour.
  constexpr int kSize = 256;
  // The periods match the factors 8, 32 and 128 used below: u from 0 to 1 crosses each lattice
  // exactly once, so opposite edges join.
  const TileNoise coarse(8, 11), medium(32, 23), fine(128, 37);
  std::vector<unsigned char> pixels(static_cast<size_t>(kSize * kSize * 4));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
      const float patch = coarse.At(u * 8, v * 8);
      const float grain = 0.6f * medium.At(u * 32, v * 32) + 0.4f * fine.At(u * 128, v * 128);
      // Earth starts where the patch noise passes 0.55 and is full from 0.8 on.
      const float earth = std::clamp((patch - 0.55f) * 4.0f, 0.0f, 1.0f);
      const float shade = 0.78f + 0.3f * grain;
      // Earth raises red and lowers green and blue. With grain 0.5, shade is 0.93: bare grass
      // comes to about (0.86, 0.93, 0.80), while full earth gives (1.04, 0.86, 0.74), whose red
      // the clamp below cuts to 1.
      const float r = shade * (0.92f + 0.2f * earth);
      const float g = shade * (1.0f - 0.08f * earth);
      const float b = shade * (0.86f - 0.06f * earth);
      unsigned char* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
      p[0] = static_cast<unsigned char>(std::clamp(r, 0.0f, 1.0f) * 255);
      p[1] = static_cast<unsigned char>(std::clamp(g, 0.0f, 1.0f) * 255);
      p[2] = static_cast<unsigned char>(std::clamp(b, 0.0f, 1.0f) * 255);
      p[3] = 255;
    }
  }
  terrain_.info = Upload(pixels.data(), kSize, kSize, true, terrain_.texture, trilinear_);
  return terrain_.info;
}

TextureInfo TextureCache::Crate() {
  if (crate_.info) return crate_.info;
  // Light greyscale so the material colour decides the wood's hue: vertical planks with dark
  // seams and grain, a raised frame round the edge and one diagonal brace.
  constexpr int kSize = 128;
  constexpr float kFrame = 0.11f;
  const TileNoise grain(16, 53), knots(4, 71);
  std::vector<unsigned char> pixels(static_cast<size_t>(kSize * kSize * 4));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Sampling at pixel centres keeps the pattern symmetric: the first and last columns are
      // equally far from their edges.
      const float u = (static_cast<float>(x) + 0.5f) / kSize;
      const float v = (static_cast<float>(y) + 0.5f) / kSize;
      // Distance to the nearest of the four edges. A kFrame of 0.11 makes the frame 14 pixels wide
      // out of 128.
      const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
      const bool frame = edge < kFrame;
      const bool brace = std::fabs(u - v) < kFrame * 0.75f;
      float shade;
      if (frame || brace) {
        // Boards of the frame and brace run along their length; their rims catch a shadow.
        const float along = frame ? (std::min(u, 1 - u) < kFrame ? v : u) : (u + v) * 0.5f;
        shade = 0.92f + 0.08f * grain.At(along * 4, along * 64);
        // Distance in from the board's inner border, or from either side of the brace. The 0.012
        // limit is about one and a half pixels, so the dark line stays thin.
        const float rim = frame ? kFrame - edge : kFrame * 0.75f - std::fabs(u - v);
        if (rim < 0.012f) shade *= 0.72f;
      } else {
        const float plank = u * 5;
        // Distance to the nearest whole number, so seams fall at every fifth of the width; those
        // at u = 0 and 1 are hidden under the frame.
        const float seam = std::fabs(plank - std::round(plank));
        // 48 lattice steps across against 3 down stretch the noise into long vertical streaks.
        shade = 0.78f + 0.14f * grain.At(u * 48, v * 3) + 0.06f * knots.At(u * 4, v * 4);
        if (seam < 0.05f) shade *= 0.6f;
      }
      unsigned char* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
      p[0] = p[1] = p[2] = static_cast<unsigned char>(std::clamp(shade, 0.0f, 1.0f) * 255);
      p[3] = 255;
    }
  }
  crate_.info = Upload(pixels.data(), kSize, kSize, true, crate_.texture, trilinear_);
  return crate_.info;
}

}  // namespace rl
