// Downloaded picture bytes as any bytes, through the UI picture that shows them: refused or
// decoded within the caps, never more.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/engine/engine.h"
#include "platform/ui/png_image.h"
#include "platform/ui/ui_texture.h"

using namespace rl;

namespace {
// Set once at start-up and reused for every input; the static engine below keeps its object alive
// between calls.
UITexture* picture = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  static Engine engine;
  picture = engine.CreateGameObject("Banner")->AddComponent<UITexture>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  picture->set_imagePath("");
  // A refusal must leave no image, even when the previous input decoded into this same widget.
  if (!picture->SetImageData(bytes)) {
    fuzz::Check(picture->image() == nullptr);
    return 0;
  }
  const PngImage& image = *picture->image();
  fuzz::Check(image.width() > 0 && image.width() <= PngImage::kMaxSide);
  fuzz::Check(image.height() > 0 && image.height() <= PngImage::kMaxSide);
  // Widened to 64 bits before multiplying, so the product cannot overflow int and slip under the
  // cap.
  fuzz::Check(std::int64_t{image.width()} * image.height() <= PngImage::kMaxPixels);
  // Four bytes per pixel: a 3 by 2 image must hold 24.
  fuzz::Check(image.rgba().size() == std::size_t(image.width()) * image.height() * 4);
  fuzz::Check(picture->imageWidth() == image.width() && picture->imageHeight() == image.height());
  int w = 0, h = 0;
  std::string why;
  // The size read separately from the same bytes must agree with the decoded image.
  fuzz::Check(PngImage::ReadSize(bytes, &w, &h, &why) && w == image.width() && h == image.height());
  return 0;
}
