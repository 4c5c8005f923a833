/*
 * Allocates the off-screen picture, copies it between framebuffers, reads it back to memory and
 * encodes it as PNG. A frame needs a successful resize first, then binding and drawing, then
 * resolving, because presenting, reading back and filling another target all take their pixels
 * from the resolve framebuffer. Without multisampling that same framebuffer is the one drawn into,
 * so resolving does nothing. Operations that copy or read leave framebuffer 0 bound, so drawing
 * further into the target needs a new bind.
 */
#include "platform/backend/sdl/frame_target.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rl {

bool FrameTarget::Resize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // resolve_fbo_ doubles as the mark of a usable target: a failed attempt clears it along with the
  // size, so asking for the same size again retries.
  if (width == width_ && height == height_ && resolve_fbo_) return true;
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // A request for 8 samples where the context offers 4 gives 4. A result of 1 becomes 0, so a
  // single sample takes the direct path.
  samples_ = std::clamp(requested_samples_, 0, static_cast<int>(max_samples));
  if (samples_ == 1) samples_ = 0;
  width_ = width;
  height_ = height;

  resolved_.reset(GenTexture());
  glBindTexture(GL_TEXTURE_2D, resolved_.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  resolve_fbo_.reset(GenFramebuffer());
  glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo_.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolved_.get(), 0);

  depth_rb_.reset(GenRenderbuffer());
  glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_.get());
  if (samples_ == 0) {
    // Without multisampling the picture is drawn straight into the colour texture: nothing to
    // resolve, one full-screen copy less per frame.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    // resolve_fbo_ is still bound from above, so the depth buffer joins the colour texture there.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depth_rb_.get());
    color_rb_.reset();
    draw_fbo_.reset();
  } else {
    // Depth and colour get the same sample count, which a complete framebuffer requires.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width,
                                     height);
    color_rb_.reset(GenRenderbuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, color_rb_.get());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
    draw_fbo_.reset(GenFramebuffer());
    glBindFramebuffer(GL_FRAMEBUFFER, draw_fbo_.get());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              color_rb_.get());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depth_rb_.get());
  }
  // This checks whichever framebuffer was bound last: draw_fbo_ with multisampling, resolve_fbo_
  // without.
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    draw_fbo_.reset();
    resolve_fbo_.reset();
    width_ = height_ = 0;
  }
  return ok;
}

void FrameTarget::BindForDrawing() const {
  glBindFramebuffer(GL_FRAMEBUFFER, draw_fbo_ ? draw_fbo_.get() : resolve_fbo_.get());
}

void FrameTarget::Resolve() {
  // With no draw_fbo_, the picture is already in the texture.
  if (!draw_fbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_fbo_.get());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_.get());
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameTarget::PresentTo(int window_width, int window_height, bool smooth) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_.get());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // At equal sizes each pixel maps to exactly one other, so filtering has nothing to add.
  // Otherwise the picture is stretched over the whole window, whatever its aspect ratio.
  const bool same = window_width == width_ && window_height == height_;
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, window_width, window_height, GL_COLOR_BUFFER_BIT,
                    same || !smooth ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameTarget::FillFrom(const FrameTarget& smaller, bool smooth) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, smaller.resolve_fbo_.get());
  // The copy lands where drawing happens, so later drawing goes on top of it and Resolve must
  // still follow.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_ ? draw_fbo_.get() : resolve_fbo_.get());
  glBlitFramebuffer(0, 0, smaller.width_, smaller.height_, 0, 0, width_, height_,
                    GL_COLOR_BUFFER_BIT, smooth ? GL_LINEAR : GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> FrameTarget::ReadPixels() const {
  std::vector<uint8_t> bottom_up(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  // A target without a size yields an empty vector, which WritePng rejects.
  if (bottom_up.empty()) return bottom_up;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_.get());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL's first row is the bottom one; pictures are stored top first.
  std::vector<uint8_t> top_down(bottom_up.size());
  // With 3 rows, top row 0 is copied from GL row 2, row 1 from row 1 and row 2 from row 0.
  const size_t row = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y)
    std::memcpy(&top_down[static_cast<size_t>(y) * row],
                &bottom_up[static_cast<size_t>(height_ - 1 - y) * row], row);
  return top_down;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
              std::string* error) {
  // The exact size match also keeps the loop below inside both arrays: a 2x2 picture has 16 bytes
  // in and 12 out.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    *error = "no picture to write";
    return false;
  }
  // Blending leaves partial alpha in the framebuffer; the picture itself is opaque.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  // Cleared so that a failure below does not report the reason of some earlier call.
  errno = 0;
  if (!stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3)) {
    *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  return true;
}

}  // namespace rl
