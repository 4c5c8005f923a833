#include "platform/backend/sdl/sdl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/log.h"
#include "platform/ui/png_image.h"

namespace rl {
namespace {

bool DisplayReachable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

void RequestContext(bool gles) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

// Whether some display shows the middle of this rectangle.
bool OnSomeDisplay(int x, int y, int width, int height) {
  const SDL_Point middle{x + width / 2, y + height / 2};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&middle, &bounds)) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string* error) {
  const bool offscreen = options.offscreen || (options.offscreen_fallback && !DisplayReachable());
  // The hint is read when the video subsystem starts. Offscreen overrides the environment;
  // otherwise the environment (or SDL's own choice) decides, even after an earlier offscreen
  // window in the same process.
  if (offscreen) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  } else {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  // Touch screens also send emulated mouse events; the input source tells them apart.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    *error = std::string("cannot start SDL video: ") + SDL_GetError();
    return nullptr;
  }
  auto w = std::make_unique<SdlWindow>(Key{});
  w->offscreen_ = offscreen;
  // With no display SDL falls back to a driver nobody sees; a player's run should say so
  // instead of playing on, invisible.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!offscreen && (driver == "offscreen" || driver == "dummy")) {
    *error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
    return nullptr;  // the destructor stops the subsystem again
  }

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const bool placed = options.placed && !offscreen &&
                      OnSomeDisplay(options.x, options.y, options.width, options.height);
  const int x = placed ? options.x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int y = placed ? options.y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  w->windowed_ = {options.x, options.y, options.width, options.height, placed};
  for (bool gles : {false, true}) {
    RequestContext(gles);
    if (!w->window_) {
      w->window_ =
          SDL_CreateWindow(options.title.c_str(), x, y, options.width, options.height, flags);
      if (!w->window_) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;  // the destructor stops the subsystem again
      }
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_) {
      w->gles_ = gles;
      break;
    }
    *error = std::string("cannot create an OpenGL 3.3 or GLES 3.0 context: ") + SDL_GetError();
  }
  if (!w->context_) return nullptr;
  SDL_GL_MakeCurrent(w->window_, w->context_);
  w->SetVsync(options.vsync);
  error->clear();
  return w;
}

SdlWindow::~SdlWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

void SdlWindow::DrawableSize(int* width, int* height) const {
  SDL_GL_GetDrawableSize(window_, width, height);
}

void SdlWindow::WindowSize(int* width, int* height) const {
  SDL_GetWindowSize(window_, width, height);
}

bool SdlWindow::vsync() const {
  return SDL_GL_GetSwapInterval() != 0;
}

bool SdlWindow::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

SdlWindow::Rect SdlWindow::WindowedRect() const {
  if (fullscreen()) return windowed_;
  Rect r;
  SDL_GetWindowPosition(window_, &r.x, &r.y);
  SDL_GetWindowSize(window_, &r.width, &r.height);
  r.placed = true;
  return r;
}

int SdlWindow::RefreshRate() const {
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_DisplayMode mode;
  if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool SdlWindow::SetFullscreen(bool fullscreen) {
  if (fullscreen == this->fullscreen()) return true;
  if (fullscreen) windowed_ = WindowedRect();
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
    // Back to where it was: some window managers (and X without one) leave the window at the
    // screen's size.
    if (!fullscreen && windowed_.width > 0 && windowed_.height > 0) {
      SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
      if (windowed_.placed) SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    return true;
  }
  Log::Warning(std::string("Cannot change fullscreen: ") + SDL_GetError());
  return false;
}

void SdlWindow::SetVsync(bool vsync) {
  // Adaptive sync first (late frames tear instead of halving the rate), then plain vsync.
  if (!vsync) {
    SDL_GL_SetSwapInterval(0);
  } else if (SDL_GL_SetSwapInterval(-1) != 0) {
    SDL_GL_SetSwapInterval(1);
  }
}

void SdlWindow::Swap() {
  SDL_GL_SwapWindow(window_);
}

bool SdlWindow::SetIcon(const std::filesystem::path& png) {
  std::string why;
  std::optional<PngImage> image = PngImage::DecodeFile(png, &why);
  if (!image) {
    Log::Warning("No window icon: " + why);
    return false;
  }
  // SDL copies the pixels; the surface only borrows them for the call.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(image->rgba().data()), image->width(), image->height(), 32,
      image->width() * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    Log::Warning(std::string("No window icon: ") + SDL_GetError());
    return false;
  }
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
  return true;
}

std::string SdlWindow::Describe() const {
  const auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "?");
  };
  return std::string(gles_ ? "OpenGL ES " : "OpenGL ") + text(GL_VERSION) + " on " +
         text(GL_RENDERER) + " (" + SDL_GetCurrentVideoDriver() + ")";
}

}  // namespace rl
