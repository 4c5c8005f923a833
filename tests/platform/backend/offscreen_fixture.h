#pragma once
// An engine with the real SDL backend on SDL's offscreen driver (EGL, no display), small
// enough to render fast, and helpers to read what it drew.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/backend/sdl/sdl_backend.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"

namespace rl::testing {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool Near(Rgb o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
           std::abs(b - o.b) <= tolerance;
  }
  friend std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

class OffscreenFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 180;

  void SetUp() override {
    // Before SDL starts: no X server may be used, whatever the test runner's environment.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EngineSettings settings;
    settings.screen_width = kWidth;
    settings.screen_height = kHeight;
    settings.platform = Platform();
    settings.content_dir = ContentDir();
    engine_ = std::make_unique<Engine>(settings);
    WindowOptions window;
    window.width = kWidth;
    window.height = kHeight;
    window.vsync = false;
    window.offscreen = true;
    std::string error;
    backend_ = SdlBackend::Open(*engine_, window, Settings(), &error);
    if (!backend_) {
      // Only a machine without any EGL device is a reason to skip; a renderer that fails to
      // start on a working context is a failure.
      std::string window_error;
      if (!SdlWindow::Open(window, &window_error))
        GTEST_SKIP() << "no EGL device: " << window_error;
      FAIL() << error;
    }
    // SDL's event queue outlives a test's window (the video stays up between tests); start
    // each test with it empty.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    backend_.reset();
    engine_.reset();
  }

  virtual RenderSettings Settings() const {
    RenderSettings s;
    s.msaa_samples = 0;  // exact edges, so a pixel next to an object is not a blend
    s.fog_density = 0;   // exact colours at any distance; the fog test turns it on
    s.cloud_cover = 0;   // a plain sky gradient; the cloud test turns them on
    return s;
  }
  virtual RuntimePlatform Platform() const { return RuntimePlatform::kDesktop; }
  virtual std::string ContentDir() const { return RL_CONTENT_DIR; }

  RenderSystem& renderer() { return backend_->renderer(); }

  // A camera at `position` looking along +Z (or as rotated), clearing to a solid colour.
  Camera* MakeCamera(Vector3 position = {0, 0, 0}, Color background = {0, 0, 0, 1}) {
    GameObject* o = engine_->CreateGameObject("Camera");
    o->transform().set_position(position);
    Camera* cam = o->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::kSolidColor;
    cam->backgroundColor = background;
    return cam;
  }
  MeshRenderer* MakeBox(const std::string& name, Vector3 position, Color color, bool unlit = true) {
    GameObject* o = engine_->CreateGameObject(name);
    o->transform().set_position(position);
    auto* r = o->AddComponent<MeshRenderer>();
    r->primitive = PrimitiveMesh::kBox;
    r->material().set_color(color);
    if (unlit) r->material().shader = "unlit";
    return r;
  }

  // Runs frames and keeps the last one's picture for At.
  void Draw(int frames = 1) {
    engine_->RunFrames(frames, 1.0f / 60.0f);
    pixels_ = backend_->renderer().ReadPixels();
  }
  // Pixel at (x, y) from the top-left of the last drawn picture, as a picture file stores it.
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return {-1, -1, -1};
    const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }
  // The pixel where a world point lands for this camera.
  Rgb AtWorld(const Camera& cam, Vector3 world) const {
    const Vector3 s = cam.WorldToScreenPoint(world);
    return At(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
  }

  std::unique_ptr<Engine> engine_;
  std::unique_ptr<SdlBackend> backend_;
  std::vector<uint8_t> pixels_;
};

}  // namespace rl::testing
