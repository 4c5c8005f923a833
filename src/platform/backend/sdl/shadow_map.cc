/*
 * Aims an orthographic camera from the sun at a sphere of interest and readies a depth texture to
 * be drawn into. The texture and framebuffer are made on the first Begin, which needs a current GL
 * context. Begin leaves that framebuffer bound and the viewport at the map's size, so the caller
 * must restore its own.
 */
#include "platform/backend/sdl/shadow_map.h"

#include <cmath>

#include "core/quaternion.h"

namespace rl {

bool ShadowMap::Allocate() {
  depth_.reset(GenTexture());
  glBindTexture(GL_TEXTURE_2D, depth_.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // Linear filtering with comparison gives 2x2 filtered lookups for free.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  fbo_.reset(GenFramebuffer());
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_.get(), 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, so drawing and reading colour are both turned off.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!ok) {
    // Emptying the handles makes the next Begin try again.
    fbo_.reset();
    depth_.reset();
  }
  return ok;
}

bool ShadowMap::Begin(Vector3 centre, float radius, Vector3 toward_sun) {
  if (!fbo_ && !Allocate()) return false;
  const Quaternion look = Quaternion::LookRotation(
      -toward_sun, std::fabs(toward_sun.y) > 0.99f ? Vector3::Forward() : Vector3::Up());
  // Snap the centre to the texel grid of the sun's view plane.
  const float texel = 2 * radius / static_cast<float>(size_);
  // Moving in whole texels stops shadow edges crawling as the centre moves. With radius 64 and
  // size 1024 a texel is 0.125, so local x 10.3 becomes 10.25.
  Vector3 local = Quaternion::Inverse(look) * centre;
  local.x = std::floor(local.x / texel) * texel;
  local.y = std::floor(local.y / texel) * texel;
  const Vector3 snapped = look * local;
  const float depth = radius * 4;  // casters up to 3 radii toward the sun still count
  // toward_sun must be unit length: the eye then sits 3 radii sunward, leaving 1 radius beyond the
  // centre.
  const Vector3 eye = snapped + toward_sun * (depth * 0.75f);
  const Matrix4x4 view = Matrix4x4::TRS(eye, look, Vector3::One()).inverse();
  view_projection_ = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.0f, depth) * view;

  glBindFramebuffer(GL_FRAMEBUFFER, fbo_.get());
  glViewport(0, 0, size_, size_);
  // A scissor left on would limit the clear too.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  return true;
}

}  // namespace rl
