/*
 * Holds a picture either as decoded bytes or as a path, and caches its pixel size. The size
 * getters and MakePixelPerfect go through Probe, which reads the file only when the cache no
 * longer fits. SetImageData fills the same cache from the decoded picture, so no file is read
 * while bytes are set.
 */
#include "platform/ui/ui_texture.h"

#include "core/log.h"
#include "platform/engine/application.h"

namespace rl {

void UITexture::set_imagePath(std::string path) {
  imagePath = std::move(path);
  image_.reset();
  probed_ = false;
}

bool UITexture::SetImageData(const std::vector<std::uint8_t>& encoded) {
  std::string why;
  std::optional<PngImage> image = PngImage::Decode(encoded, &why);
  if (!image) {
    Log::Warning("UITexture " + name() + ": the image data is not a readable picture (" + why +
                 ")");
    return false;
  }
  image_width_ = image->width();
  image_height_ = image->height();
  image_ = std::move(image);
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
  // With bytes set the path is not compared; for a file, a direct write to imagePath shows up here
  // as a differing path.
  if (probed_ && (image_ || probed_path_ == imagePath)) return;
  // Marked before the read, so an unreadable file is logged once rather than at each size query.
  probed_ = true;
  probed_path_ = imagePath;
  image_width_ = image_height_ = 0;
  if (imagePath.empty()) return;
  int w = 0, h = 0;
  std::string why;
  const std::filesystem::path file = ResolvedImagePath();
  if (!PngImage::ReadFileSize(file, &w, &h, &why)) {
    Log::Warning("UITexture: cannot read the picture " + file.string() + " (" + why + ")");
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
