/*
 * Wires an SDL window, renderer and input device into an engine, and unhooks them again. Open goes
 * in dependency order: the window gives the GL context the renderer needs, and the input source
 * reads from that window. The engine then gets callbacks that reach these objects through raw
 * pointers, so the destructor must clear them before the objects go.
 */
#include "platform/backend/sdl/sdl_backend.h"

#include <SDL.h>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/particle_field.h"

namespace rl {

std::unique_ptr<SdlBackend> SdlBackend::Open(Engine& engine, const WindowOptions& window,
                                             const RenderSettings& render, std::string* error) {
  // Made first so that a failed step below can just return: the destructor then finds input_ and
  // renderer_ null and leaves the engine's hooks alone.
  auto backend = std::make_unique<SdlBackend>(Key{}, engine);
  std::unique_ptr<SdlWindow> opened = SdlWindow::Open(window, error);
  if (!opened) return nullptr;
  backend->window_ = std::move(opened);
  if (!backend->window_->offscreen())
    backend->window_->SetIcon(engine.settings().content_dir / "sprites/icon.png");
  int w = 0, h = 0;
  backend->window_->DrawableSize(&w, &h);
  // With either dimension zero, the engine keeps the screen size it already had.
  if (w > 0 && h > 0) {
    engine.application().screen_width = w;
    engine.application().screen_height = h;
  }
  std::unique_ptr<RenderSystem> renderer =
      RenderSystem::Create(engine, backend->window_, render, error);
  if (!renderer) return nullptr;
  // Ownership passes to the engine here; the backend keeps only a plain pointer.
  backend->renderer_ = engine.AddSystem(std::move(renderer));
  // Dust, spray and blob shadows exist only where there is a picture to show them.
  ParticleField::Install(engine);
  backend->input_ = std::make_unique<SdlInput>(backend->window_.get());
  engine.input().set_source(backend->input_.get());
  engine.application().url_opener = [](const std::string& url) {
    // SDL_OpenURL returns 0 on success and a negative value on failure.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::Warning("Cannot open " + url + ": " + SDL_GetError());
    return false;
  };
  engine.application().refresh_rate = backend->window_->RefreshRate();
  engine.application().fullscreen = window.fullscreen;
  engine.application().vsync = window.vsync;
  engine.application().window_mode_setter = [sdl = backend->window_.get()](bool fullscreen,
                                                                           bool vsync) {
    sdl->SetFullscreen(fullscreen);
    sdl->SetVsync(vsync);
  };
  engine.application().rumbler = [input = backend->input_.get()](float strength, float seconds) {
    input->Rumble(strength, seconds);
  };
  engine.application().screenshot_writer =
      [renderer = backend->renderer_](const std::filesystem::path& file, std::string* error) {
        return renderer->SaveScreenshot(file.string(), error);
      };
  Log::Info("Window " + std::to_string(w) + "x" + std::to_string(h) + " at " +
            std::to_string(engine.application().refresh_rate) + " Hz" +
            (window.fullscreen ? " fullscreen, " : ", ") + backend->window_->Describe());
  return backend;
}

SdlBackend::~SdlBackend() {
  // A source that someone else has set since stays in place.
  if (input_ && engine_.input().source() == input_.get()) engine_.input().set_source(nullptr);
  // Non-null only when Open got past its last failure return, and so installed the callbacks
  // cleared here.
  if (renderer_) {
    engine_.application().url_opener = nullptr;
    engine_.application().screenshot_writer = nullptr;
    engine_.application().window_mode_setter = nullptr;
    engine_.application().rumbler = nullptr;
  }
}

}  // namespace rl
