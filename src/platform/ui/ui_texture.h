#pragma once
// A whole picture stretched over the widget's rectangle and tinted by color: a PNG from
// imagePath, relative to the content folder unless absolute, or PNG bytes handed over at run
// time (a picture downloaded from a server). The bytes win while set; assigning another
// imagePath with set_imagePath drops them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/png_image.h"
#include "platform/ui/ui_widget.h"

namespace rl {

class UITexture : public UIWidget {
 public:
  RL_COMPONENT(UITexture)

  std::string imagePath;

  void set_imagePath(std::string path);
  // Decodes PNG bytes and shows them. False, logged, with the old picture kept, when they are
  // not a whole PNG within PngImage's caps; nothing else is ever decoded.
  bool SetImageData(const std::vector<std::uint8_t>& encoded);

  // Pixel size of the current picture; 0 x 0 when there is none or it cannot be read.
  int imageWidth() const;
  int imageHeight() const;
  // Sets width and height to the picture's pixel size (one UI unit per pixel); without a
  // readable picture nothing changes.
  void MakePixelPerfect();

  // For the renderer: the picture decoded from bytes set at run time (nullptr if the picture
  // is a file), and the file otherwise.
  const PngImage* image() const { return image_ ? &*image_ : nullptr; }
  std::filesystem::path ResolvedImagePath() const;

  UIWidgetKind kind() const override { return UIWidgetKind::kTexture; }

  static void Reflect(TypeBuilder<UITexture>& t) {
    ReflectWidget(t);
    t.Field("imagePath", &UITexture::imagePath)
        .Method("MakePixelPerfect", &UITexture::MakePixelPerfect);
  }

 private:
  void Probe() const;

  std::optional<PngImage> image_;
  // Size of the picture last probed; the path is remembered so a changed field re-probes.
  mutable std::string probed_path_;
  mutable bool probed_ = false;
  mutable int image_width_ = 0;
  mutable int image_height_ = 0;
};

}  // namespace rl
