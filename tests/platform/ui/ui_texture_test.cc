#include "platform/ui/ui_texture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

TEST(UITextureTest, MakePixelPerfectTakesThePicturesSizeFromAFileOrFromBytes) {
  const fs::path content = fs::temp_directory_path() / ("rl_tex_" + std::to_string(getpid()));
  fs::create_directories(content / "pictures");
  const std::vector<unsigned char> pixels(37 * 21 * 4, 200);
  ASSERT_NE(
      stbi_write_png((content / "pictures/notice.png").c_str(), 37, 21, 4, pixels.data(), 37 * 4),
      0);
  EngineSettings settings;
  settings.content_dir = content;
  Engine engine(settings);
  auto* tex = engine.CreateGameObject("notice")->AddComponent<UITexture>();
  tex->width = tex->height = 10;

  tex->set_imagePath("pictures/notice.png");
  tex->MakePixelPerfect();
  EXPECT_EQ(tex->width, 37);
  EXPECT_EQ(tex->height, 21);

  // A downloaded picture replaces the file's; junk is refused and the picture kept.
  std::ifstream in(content / "pictures/notice.png", std::ios::binary);
  std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), {});
  png[16 + 3] = 80;  // IHDR width, low byte: 80 x 21
  {
    ScopedLogCapture log;
    EXPECT_FALSE(tex->SetImageData({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
    EXPECT_TRUE(log.sink().Contains("not a readable picture"));
  }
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
  EXPECT_EQ(tex->imageWidth(), 0);
  fs::remove_all(content);
}

}  // namespace
}  // namespace rl
