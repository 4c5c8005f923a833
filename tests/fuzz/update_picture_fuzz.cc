// The update notice's downloaded picture as any bytes: shown within the notice's caps, or
// refused with the widget left without a picture.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "online/update_check.h"
#include "platform/engine/engine.h"
#include "platform/ui/png_image.h"
#include "platform/ui/ui_texture.h"

using namespace rl;

namespace {
UITexture* picture = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  static Engine engine;
  picture = engine.CreateGameObject("Picture")->AddComponent<UITexture>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  if (!UpdateCheck::ShowPicture(*picture, {data, size}, &why)) {
    fuzz::Check(picture->image() == nullptr && !why.empty());
    return 0;
  }
  const PngImage* image = picture->image();
  fuzz::Check(image != nullptr);
  fuzz::Check(image->width() > 0 && image->width() <= UpdateCheck::kMaxPictureSide);
  fuzz::Check(image->height() > 0 && image->height() <= UpdateCheck::kMaxPictureSide);
  fuzz::Check(std::int64_t{image->width()} * image->height() <= UpdateCheck::kMaxPicturePixels);
  fuzz::Check(picture->width == image->width() && picture->height == image->height());
  return 0;
}
