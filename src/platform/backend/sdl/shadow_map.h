#pragma once
// The sun's shadow map: a depth texture seen from the sun through an orthographic box that
// follows the camera. The box's centre is snapped to whole texels in the sun's view, so
// shadows stay still instead of crawling as the camera moves.

#include "core/matrix4x4.h"
#include "platform/backend/sdl/gl_handle.h"

namespace rl {

class ShadowMap {
 public:
  explicit ShadowMap(int size) : size_(size) {}

  // Binds the depth target and sets up the sun's view for a box of `radius` metres around
  // `centre`, deep enough to catch casters `radius` behind it. false if GL refused the target.
  bool Begin(Vector3 centre, float radius, Vector3 toward_sun);
  // The sun's view-projection for the casters' pass.
  const Matrix4x4& light_view_projection() const { return view_projection_; }
  // World to shadow-map clip space, for receivers.
  const Matrix4x4& shadow_matrix() const { return view_projection_; }
  GLuint texture() const { return depth_.get(); }
  int size() const { return size_; }

 private:
  bool Allocate();
  int size_;
  GlTexture depth_;
  GlFramebuffer fbo_;
  Matrix4x4 view_projection_;
};

}  // namespace rl
