#pragma once
// The framebuffer every frame is drawn into: multisampled colour and depth resolved into a
// plain colour texture, or without multisampling that texture and a depth buffer directly. Drawing
// off the window's own framebuffer means screenshots and image tests read exactly what was drawn,
// whatever the window system did with its back buffer, and the window can be any size: the resolved
// picture is scaled into it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/sdl/gl_handle.h"

namespace rl {

class FrameTarget {
 public:
  // samples: 0 or 1 for no multisampling; clamped to what the context offers.
  explicit FrameTarget(int samples) : requested_samples_(samples) {}

  // (Re)allocates for this size when it changed; true when the target is usable.
  bool Resize(int width, int height);
  // Binds the drawing framebuffer.
  void BindForDrawing() const;
  // Resolves the multisampled picture into the colour texture; call once after drawing.
  void Resolve();
  // Copies the resolved picture into the bound window framebuffer, scaled to fit: filtered
  // when `smooth`, else each pixel repeated (cheaper for a software rasteriser).
  void PresentTo(int window_width, int window_height, bool smooth = true) const;
  // Copies another target's resolved picture over the whole of this one's drawing
  // framebuffer, scaled as PresentTo scales.
  void FillFrom(const FrameTarget& smaller, bool smooth = true) const;
  // The resolved picture as RGBA8, rows top first.
  std::vector<uint8_t> ReadPixels() const;

  int width() const { return width_; }
  int height() const { return height_; }
  int samples() const { return samples_; }

 private:
  int requested_samples_;
  int samples_ = 0;
  int width_ = 0, height_ = 0;
  GlFramebuffer draw_fbo_;  // multisampled; absent without multisampling
  GlFramebuffer resolve_fbo_;
  GlRenderbuffer color_rb_, depth_rb_;
  GlTexture resolved_;
};

// Writes RGBA8 pixels (rows top first) as an opaque PNG; false with *error when it cannot.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
              std::string* error);

}  // namespace rl
