#pragma once
// Textures by name, loaded once from content as PNG (PngImage) and kept until the cache goes.
// A material's or sprite's name `mud` is looked up as textures/mud.png, then sprites/mud.png,
// then as a path with its own extension, all under the content folder. A missing or broken
// file is logged once and then reads as absent. Textures generated in code have names of
// their own: "builtin:white", "builtin:ground" (the terrain's tiling ground detail) and
// "builtin:crate" (a planked crate face with a frame and a brace, to tint by colour).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/sdl/gl_handle.h"
#include "platform/ui/png_image.h"

namespace rl {

struct TextureInfo {
  GLuint id = 0;  // 0: no such texture
  int width = 0;
  int height = 0;
  explicit operator bool() const { return id != 0; }
};

class TextureCache {
 public:
  explicit TextureCache(std::filesystem::path content_dir);

  TextureInfo Find(std::string_view name);
  // A UI sprite: sprites/<name>.png only.
  TextureInfo FindSprite(std::string_view name);
  // A picture file by path (absolute, or relative to the working folder).
  TextureInfo FindFile(const std::filesystem::path& path);
  // A picture decoded at run time (a downloaded one); `key` names the owner and `image` must
  // stay unchanged while the key is in use. Uploads not asked for since the previous EndFrame
  // are freed there.
  TextureInfo FindPicture(uint64_t key, const PngImage& image);
  void EndFrame();
  TextureInfo White();
  // A tiling greyscale-and-tint ground texture; the terrain shader scales it by world position.
  TextureInfo TerrainDetail();
  TextureInfo Crate();

  // Uploads RGBA8 pixels, rows top first, with mipmaps. Material textures repeat; UI pictures
  // are clamped so their edges do not bleed in the opposite edge.
  // Trilinear filtering blends two mip levels; a software rasteriser takes one (nearest).
  static TextureInfo Upload(const unsigned char* rgba, int width, int height, bool repeat,
                            GlTexture& owner, bool trilinear = true);
  // For textures uploaded from now on.
  void set_trilinear(bool trilinear) { trilinear_ = trilinear; }

 private:
  struct Entry {
    GlTexture texture;
    TextureInfo info;
  };
  TextureInfo Load(const std::string& key, const std::vector<std::filesystem::path>& candidates,
                   bool repeat);
  struct Picture {
    Entry entry;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool used = true;
  };

  std::filesystem::path content_dir_;
  std::map<std::string, Entry, std::less<>> textures_;  // absent files too, as empty entries
  std::map<uint64_t, Picture> pictures_;
  Entry white_, terrain_, crate_;
  bool trilinear_ = true;
};

}  // namespace rl
