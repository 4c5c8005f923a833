#pragma once
// Puts an engine on the player's machine: opens the window (or an offscreen one), adds the
// renderer as an engine system (and the ParticleField it draws, which only a run with pictures
// has), makes SDL's devices the engine's input source and hands links to the desktop's browser
// and screenshot requests to the renderer. Open it after the engine and destroy it before (the
// usual order of two locals); the renderer shares the window, so the GL context outlives it.

#include <memory>
#include <string>

#include "platform/backend/sdl/render_system.h"
#include "platform/backend/sdl/sdl_input.h"
#include "platform/backend/sdl/sdl_window.h"

namespace rl {

class Engine;

class SdlBackend {
 public:
  // nullptr with *error when no window or GL context can be had. Sets the engine's screen
  // size to the window's drawable size.
  static std::unique_ptr<SdlBackend> Open(Engine& engine, const WindowOptions& window,
                                          const RenderSettings& render, std::string* error);
  // Detaches the input source, the link opener and the screenshot writer from the engine.
  ~SdlBackend();
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  SdlWindow& window() { return *window_; }
  RenderSystem& renderer() { return *renderer_; }
  SdlInput& input() { return *input_; }

  struct Key {
   private:
    friend class SdlBackend;
    Key() = default;
  };
  SdlBackend(Key, Engine& engine) : engine_(engine) {}

 private:
  Engine& engine_;
  std::shared_ptr<SdlWindow> window_;
  RenderSystem* renderer_ = nullptr;  // owned by the engine
  std::unique_ptr<SdlInput> input_;
};

}  // namespace rl
