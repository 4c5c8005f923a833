#include "platform/ui/ui_texture.h"

#include <stb_image.h>

#include "core/log.h"
#include "platform/engine/application.h"

namespace rl {
namespace {

constexpr size_t kMaxEncodedBytes = 32u << 20;
constexpr int kMaxSide = 8192;

bool SizeOk(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

}  // namespace

void UITexture::set_imagePath(std::string path) {
  imagePath = std::move(path);
  data_.clear();
  probed_ = false;
}

bool UITexture::SetImageData(std::vector<std::uint8_t> encoded) {
  int w = 0, h = 0, comp = 0;
  const bool readable =
      !encoded.empty() && encoded.size() <= kMaxEncodedBytes &&
      stbi_info_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w, &h, &comp) != 0 &&
      SizeOk(w, h);
  if (!readable) {
    Log::Warning("UITexture " + name() + ": the image data is not a readable picture");
    return false;
  }
  data_ = std::move(encoded);
  image_width_ = w;
  image_height_ = h;
  probed_ = true;
  probed_path_ = imagePath;
  return true;
}

std::filesystem::path UITexture::ResolvedImagePath() const {
  if (imagePath.empty()) return {};
  const std::filesystem::path p(imagePath);
  return p.is_absolute() ? p : Application::contentPath() / p;
}

void UITexture::Probe() const {
  if (probed_ && (!data_.empty() || probed_path_ == imagePath)) return;
  probed_ = true;
  probed_path_ = imagePath;
  image_width_ = image_height_ = 0;
  if (imagePath.empty()) return;
  int w = 0, h = 0, comp = 0;
  const std::string file = ResolvedImagePath().string();
  if (stbi_info(file.c_str(), &w, &h, &comp) == 0 || !SizeOk(w, h)) {
    Log::Warning("UITexture: cannot read the picture " + file);
    return;
  }
  image_width_ = w;
  image_height_ = h;
}

int UITexture::imageWidth() const {
  Probe();
  return image_width_;
}

int UITexture::imageHeight() const {
  Probe();
  return image_height_;
}

void UITexture::MakePixelPerfect() {
  Probe();
  if (image_width_ <= 0 || image_height_ <= 0) return;
  width = static_cast<float>(image_width_);
  height = static_cast<float>(image_height_);
}

}  // namespace rl
