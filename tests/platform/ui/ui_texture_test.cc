/*
 * Checks where a texture widget gets its picture and how MakePixelPerfect copies that picture's
 * size to the widget. A PNG is written to a temporary content directory and loaded by path, then
 * replaced by bytes in memory. Refused data and a missing file show what is kept in each case.
 */
#include "platform/ui/ui_texture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

TEST(UITextureTest, MakePixelPerfectTakesThePicturesSizeFromAFileOrFromBytes) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path content = fs::temp_directory_path() / ("rl_tex_" + std::to_string(getpid()));
  fs::create_directories(content / "pictures");
  const std::vector<unsigned char> pixels(37 * 21 * 4, 200);
  ASSERT_NE(
      stbi_write_png((content / "pictures/notice.png").c_str(), 37, 21, 4, pixels.data(), 37 * 4),
      0);
  EngineSettings settings;
  // Image paths are relative to this directory, so it is set before the engine is created.
  settings.content_dir = content;
  Engine engine(settings);
  auto* tex = engine.CreateGameObject("notice")->AddComponent<UITexture>();
  // Unlike the picture's 37 x 21, so the check below cannot pass unless the size is really taken
  // over.
  tex->width = tex->height = 10;

  tex->set_imagePath("pictures/notice.png");
  tex->MakePixelPerfect();
  EXPECT_EQ(tex->width, 37);
  EXPECT_EQ(tex->height, 21);

  // A downloaded picture replaces the file's; anything but PNG is refused before it is
  // decoded, and the picture kept.
  auto append = [](void* out, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                  static_cast<std::uint8_t*>(data) + size);
  };
  const std::vector<unsigned char> banner(80 * 21 * 3, 90);
  std::vector<std::uint8_t> png, jpeg;
  ASSERT_NE(stbi_write_png_to_func(append, &png, 80, 21, 3, banner.data(), 80 * 3), 0);
  ASSERT_NE(stbi_write_jpg_to_func(append, &jpeg, 80, 21, 3, banner.data(), 90), 0);
  {
    ScopedLogCapture log;
    EXPECT_FALSE(tex->SetImageData({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
    EXPECT_FALSE(tex->SetImageData(jpeg));
    // Plain text and a JPEG are refused for the same reason, hence two equal messages.
    EXPECT_EQ(log.sink().Count(
                  "UITexture notice: the image data is not a readable picture (not a PNG picture)"),
              2);
  }
  // Still the file's width: a refused picture does not replace the one in place.
  EXPECT_EQ(tex->imageWidth(), 37);
  ASSERT_TRUE(tex->SetImageData(png));
  tex->MakePixelPerfect();
  EXPECT_EQ(tex->width, 80);
  EXPECT_EQ(tex->height, 21);

  // No readable picture: the size stays.
  ScopedLogCapture log;
  tex->set_imagePath("pictures/missing.png");
  tex->MakePixelPerfect();
  EXPECT_EQ(tex->width, 80);
  // The picture itself is gone, so its width reads 0 while the widget keeps 80.
  EXPECT_EQ(tex->imageWidth(), 0);
  fs::remove_all(content);
}

}  // namespace
}  // namespace rl
