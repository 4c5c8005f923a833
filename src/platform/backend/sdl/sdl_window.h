#pragma once
// The game's window and its OpenGL context. With a display it is an ordinary desktop window;
// without one (or when asked) SDL's offscreen driver renders through EGL with no window system
// at all, which is how screenshots and image tests run on a machine with no X server or GPU.
// The context is GL 3.3 core, or GLES 3.0 where core is unavailable; the shaders serve both.
// One window per process: SDL's video subsystem is started and stopped with it.

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;

namespace rl {

struct WindowOptions {
  std::string title = "Ridgeline";
  int width = 1280;  // window size in screen coordinates (pixels on an ordinary display)
  int height = 720;
  bool fullscreen = false;  // desktop-resolution fullscreen
  // Where the window was last time, in screen coordinates; centred when unset or when no
  // display shows the window's middle any more (a monitor was unplugged).
  bool placed = false;
  int x = 0;
  int y = 0;
  bool resizable = true;
  bool vsync = true;
  // Use the offscreen driver even when a display exists.
  bool offscreen = false;
  // When no display is reachable (no DISPLAY or WAYLAND_DISPLAY), fall back to the offscreen
  // driver instead of failing; screenshot runs want this, a person's play session does not.
  bool offscreen_fallback = false;
};

class SdlWindow {
  class Key {  // only Open makes windows
    friend class SdlWindow;
    Key() = default;
  };

 public:
  explicit SdlWindow(Key) {}
  // nullptr with *error saying what failed (no display, no GL context, ...).
  static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string* error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* window() const { return window_; }
  // Pixels of the default framebuffer (can exceed the window size on high-density screens).
  void DrawableSize(int* width, int* height) const;
  // Window size in the coordinates mouse events use.
  void WindowSize(int* width, int* height) const;
  void Swap();
  bool offscreen() const { return offscreen_; }
  bool gles() const { return gles_; }
  // Whether a swap waits for the display's refresh.
  bool vsync() const;
  // Desktop-resolution fullscreen or back to the window; false, logged, when SDL refuses.
  bool SetFullscreen(bool fullscreen);
  bool fullscreen() const;
  // The window's place and size when not fullscreen (as it was before going fullscreen), for
  // the next start to open it there.
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool placed = false;  // false: never placed by the player (opened fullscreen and centred)
  };
  Rect WindowedRect() const;
  // Refresh rate of the display the window is on, in Hz; 0 when SDL does not know.
  int RefreshRate() const;
  void SetVsync(bool vsync);
  // The window's icon from a PNG; false, logged, when it cannot be read.
  bool SetIcon(const std::filesystem::path& png);
  // "OpenGL 4.5 (Core Profile) Mesa ... on llvmpipe", for the log.
  std::string Describe() const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool offscreen_ = false;
  bool gles_ = false;
  Rect windowed_;  // kept while fullscreen
};

}  // namespace rl
