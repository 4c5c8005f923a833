#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>

#include "offscreen_fixture.h"
#include "platform/engine/layers.h"
#include "platform/engine/quality_tiers.h"
#include "platform/ui/ui_camera.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_progress_bar.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_sprite.h"

namespace rl::testing {
namespace {

namespace fs = std::filesystem;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// A blue scene camera with the UI camera stacked on it as its overlay, as the driving scenes
// set them up, and a canvas of 1280 x 720 units on the 320 x 180 picture (4 units a pixel).
class UiOverlayTest : public OffscreenFixture {
 protected:
  void SetUp() override {
    OffscreenFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    scene_camera_ = MakeCamera({0, 0, 0}, {0, 0, 1, 1});
    root_ = UIRoot::Create(*engine_);
    root_->transform().set_position({0, 0, 5000});  // far from the scene camera's view
    ui_camera_ = root_->gameObject()->GetComponentInChildren<UICamera>()->camera();
    ui_camera_->renderType = CameraRenderType::kOverlay;
    scene_camera_->cameraStack = {ui_camera_};
  }
  template <class W>
  W* Widget(const std::string& name, Vector2 position, Vector2 size, Color color,
            Transform* parent = nullptr) {
    GameObject* o = engine_->CreateGameObject(name, parent ? parent : &root_->transform());
    o->transform().set_localPosition({position.x, position.y, 0});
    W* w = o->AddComponent<W>();
    w->width = size.x;
    w->height = size.y;
    w->color = color;
    return w;
  }
  // Canvas units (origin at the centre, y up) to the picture's pixel (top-left origin).
  Rgb AtCanvas(float x, float y) const {
    return At(static_cast<int>(kWidth / 2 + x / 4), static_cast<int>(kHeight / 2 - y / 4));
  }

  Camera* scene_camera_ = nullptr;
  Camera* ui_camera_ = nullptr;
  UIRoot* root_ = nullptr;
};

TEST_F(UiOverlayTest, TheInterfaceDrawsOverTheSceneThroughTheCameraStack) {
  MakeBox("scenery", {0, 0, 5}, Color::Green())->transform().set_localScale({10, 10, 1});
  Widget<UISprite>("panel", {0, 0}, {400, 200}, Color::Red());
  Draw();
  EXPECT_TRUE(AtCanvas(0, 0).Near(kRed, 2)) << AtCanvas(0, 0);
  EXPECT_TRUE(AtCanvas(300, 0).Near({0, 255, 0}, 2)) << "scene around it: " << AtCanvas(300, 0);

  // An overlay no base camera stacks draws nothing; as a base camera of higher depth the UI
  // camera draws over the scene by itself.
  scene_camera_->cameraStack.clear();
  Draw();
  EXPECT_TRUE(AtCanvas(0, 0).Near({0, 255, 0}, 2)) << AtCanvas(0, 0);
  ui_camera_->renderType = CameraRenderType::kBase;
  Draw();
  EXPECT_TRUE(AtCanvas(0, 0).Near(kRed, 2)) << AtCanvas(0, 0);
}

TEST_F(UiOverlayTest, PanelAlphaFadesItsWidgetsAndZeroDrawsNothing) {
  GameObject* page = engine_->CreateGameObject("page", &root_->transform());
  UIPanel* panel = page->AddComponent<UIPanel>();
  Widget<UISprite>("sprite", {0, 0}, {400, 200}, Color::Red(), &page->transform());
  UIProgressBar* bar =
      Widget<UIProgressBar>("bar", {0, -200}, {800, 80}, Color::White(), &page->transform());
  bar->value = 0.5f;

  panel->alpha = 0;
  Draw();
  EXPECT_TRUE(AtCanvas(0, 0).Near(kBlue, 0)) << AtCanvas(0, 0);
  EXPECT_TRUE(AtCanvas(-200, -200).Near(kBlue, 0));
  EXPECT_EQ(renderer().stats().ui_quads, 0);

  panel->alpha = 0.5f;
  Draw();
  EXPECT_TRUE(AtCanvas(0, 0).Near({128, 0, 128}, 3)) << AtCanvas(0, 0);
}

TEST_F(UiOverlayTest, ProgressBarsFillFromTheLeft) {
  UIProgressBar* bar = Widget<UIProgressBar>("bar", {0, 0}, {800, 80}, Color::White());
  bar->fillColor = Color::Red();
  bar->value = 0.25f;
  Draw();
  EXPECT_TRUE(AtCanvas(-350, 0).Near(kRed, 2)) << AtCanvas(-350, 0);           // 6% along
  EXPECT_TRUE(AtCanvas(100, 0).Near({255, 255, 255}, 2)) << AtCanvas(100, 0);  // 62% along
  EXPECT_TRUE(AtCanvas(500, 0).Near(kBlue, 2)) << "outside the bar";
}

TEST_F(UiOverlayTest, LabelsDrawTheirTextOnTheSideTheirAlignmentSays) {
  // Where the label's bright pixels sit, as a fraction of its rectangle's width from the left.
  const auto centroid = [&](UITextAlignment alignment) {
    UILabel* label = Widget<UILabel>("label", {0, 0}, {1200, 160}, Color::White());
    label->text = "Ridge";
    label->fontSize = 96;
    label->alignment = alignment;
    Draw();
    engine_->Destroy(label->gameObject());
    double sum = 0;
    int count = 0;
    for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
      for (int x = kWidth / 2 - 150; x < kWidth / 2 + 150; ++x)
        if (At(x, y).r > 200 && At(x, y).b > 200) sum += (x - (kWidth / 2 - 150)) / 300.0, ++count;
    EXPECT_GT(count, 40) << "text drawn";
    return count ? sum / count : -1.0;
  };
  EXPECT_LT(centroid(UITextAlignment::kLeft), 0.25);
  EXPECT_NEAR(centroid(UITextAlignment::kCenter), 0.5, 0.06);
  EXPECT_GT(centroid(UITextAlignment::kRight), 0.75);
}

TEST_F(UiOverlayTest, ALabelIsLaidOutAgainOnlyWhenItsTextOrSizeChanges) {
  UILabel* label = Widget<UILabel>("label", {0, 0}, {1200, 160}, Color::White());
  label->text = "Ridge";
  label->fontSize = 96;
  UILabel* other = Widget<UILabel>("other", {0, -250}, {1200, 100}, Color::White());
  other->text = "Ridge";
  other->fontSize = 48;
  const auto bright = [&](int from_row = 0, int to_row = kHeight) {
    int count = 0;
    for (int y = from_row; y < to_row; ++y)
      for (int x = 0; x < kWidth; ++x) count += At(x, y).r > 200 && At(x, y).b > 200;
    return count;
  };
  Draw();
  EXPECT_EQ(renderer().stats().text_layouts, 2) << "each label once, though the text is the same";
  const int first = bright();
  ASSERT_GT(first, 40);

  Draw();
  EXPECT_EQ(renderer().stats().text_layouts, 0);
  EXPECT_EQ(bright(), first) << "the kept layout draws the same text";

  label->text = "Ridgeline";
  Draw();
  EXPECT_EQ(renderer().stats().text_layouts, 1);
  EXPECT_GT(bright(), first) << "the new text is drawn, not the kept one";

  other->fontSize = 64;
  Draw();
  EXPECT_EQ(renderer().stats().text_layouts, 1);

  // Moved or resized, the text lands elsewhere but keeps its layout (200 units up: 50 rows).
  label->width = 800;
  label->transform().set_localPosition({0, 200, 0});
  Draw();
  EXPECT_EQ(renderer().stats().text_layouts, 0);
  EXPECT_GT(bright(0, 65), 40) << "drawn where it moved to";
  EXPECT_EQ(bright(70, 110), 0) << "nothing left where it was";
}

// The same scene in a player's window: each frame is shown in the window's surface.
class UiWindowTest : public UiOverlayTest {
 protected:
  RenderSettings Settings() const override {
    RenderSettings s = UiOverlayTest::Settings();
    s.present_offscreen = true;
    return s;
  }
};

TEST_F(UiWindowTest, AScreenshotOfASmallerScenePassHoldsTheInterfaceAtFullSize) {
  // The low tier draws the scene at half size into the window and the UI straight over it; the
  // picture taken between frames (the screenshot key's moment) must still be what was shown.
  engine_->AddSystem(std::make_unique<QualityTiers>(QualityTier::kLow, std::nullopt));
  MakeBox("scenery", {0, 0, 5}, Color::Green())->transform().set_localScale({10, 10, 1});
  Widget<UISprite>("panel", {0, 0}, {400, 200}, Color::Red());
  Draw();
  ASSERT_EQ(renderer().scene_width(), kWidth / 2);
  const fs::path file =
      fs::temp_directory_path() / ("rl_window_" + std::to_string(getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(renderer().SaveScreenshot(file.string(), &error)) << error;
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr) << stbi_failure_reason();
  const auto at = [&](float x, float y) {
    const int px = static_cast<int>(kWidth / 2 + x / 4), py = static_cast<int>(kHeight / 2 - y / 4);
    const stbi_uc* p = data + (py * w + px) * 3;
    return Rgb{p[0], p[1], p[2]};
  };
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  if (w == kWidth && h == kHeight) {
    EXPECT_TRUE(at(0, 0).Near(kRed, 2)) << "the interface: " << at(0, 0);
    EXPECT_TRUE(at(300, 0).Near({0, 255, 0}, 2)) << "the scene around it: " << at(300, 0);
  }
  stbi_image_free(data);
  fs::remove(file);
  // The next frame is drawn and shown as before.
  Draw();
  EXPECT_EQ(renderer().width(), kWidth / 2) << "in a window the scene pass is the output again";
}

class UiSpriteFileTest : public UiOverlayTest {
 protected:
  void SetUp() override {
    fs::create_directories(content_ / "sprites");
    // 2 x 2: top row red, bottom row green.
    const uint8_t pixels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    stbi_write_png((content_ / "sprites" / "flag.png").c_str(), 2, 2, 4, pixels, 8);
    UiOverlayTest::SetUp();
  }
  void TearDown() override {
    UiOverlayTest::TearDown();
    fs::remove_all(content_);
  }
  std::string ContentDir() const override { return content_.string(); }
  fs::path content_ = fs::temp_directory_path() / ("rl_sprites_" + std::to_string(getpid()));
};

TEST_F(UiSpriteFileTest, SpritesShowTheirPictureUprightAndAMissingOneAsItsTint) {
  UISprite* flag = Widget<UISprite>("flag", {-300, 0}, {400, 400}, Color::White());
  flag->spriteName = "flag";
  UISprite* missing = Widget<UISprite>("missing", {300, 0}, {200, 200}, {1, 1, 0, 1});
  missing->spriteName = "no_such_sprite";
  Draw();
  // Near the edges, where a wrapping texture would bleed in the opposite row.
  EXPECT_TRUE(AtCanvas(-300, 185).Near(kRed, 2)) << AtCanvas(-300, 185);
  EXPECT_TRUE(AtCanvas(-300, -185).Near({0, 255, 0}, 2)) << AtCanvas(-300, -185);
  EXPECT_TRUE(AtCanvas(300, 0).Near({255, 255, 0}, 2)) << AtCanvas(300, 0);
}

}  // namespace
}  // namespace rl::testing
