#pragma once
// Draws the engine's ParticleField in one instanced call: every quad is four corners made from
// gl_VertexID, placed by a per-instance centre and two half-axes, so a camera-facing puff and a
// blob lying on the ground are the same kind of instance. Blobs go first (under the puffs), then
// the puffs far to near; alpha-blended over the depth-tested scene, writing no depth and casting
// no shadow. Puffs are lit by the sun and sky as a soft cloud (no normal of their own), and by
// the headlights' cone where they hang in it, and fade into the fog; blobs only darken. An empty
// field draws nothing.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/matrix4x4.h"
#include "core/vector.h"
#include "platform/backend/sdl/gl_handle.h"
#include "platform/backend/sdl/render_stats.h"
#include "platform/backend/sdl/shader_program.h"

namespace rl {

class ParticleField;

// What one camera's pass needs: where it looks from, and the light and fog of the picture.
struct ParticleView {
  Matrix4x4 view_projection;
  Vector3 eye, right, up;  // world; right and up are the camera's, unit
  Vector3 light{1, 1, 1};  // what multiplies a puff's albedo
  Vector3 fog_color;
  float fog_density = 0;  // 1/m; 0 for none
  float fog_far = 1000;   // m, where the fog is complete
  bool blobs = false;     // draw the shadow blobs too (no shadow map in this picture)
  // The headlights' cone, as the lit shader has it: off while lamp_range is 0.
  Vector3 lamp_position, lamp_direction{0, 0, 1}, lamp_color;
  float lamp_range = 0, lamp_cos_half = 1;
};

class ParticleRenderer {
 public:
  // With the GL context current.
  bool Init(std::string* error);
  void Draw(const ParticleField& field, const ParticleView& view, RenderStats& stats);

  // The light a puff gets from a sun (unit direction toward it, and its colour) and the sky's
  // and ground's ambient: the lit shader's soft sun on a surface facing mostly up.
  static Vector3 PuffLight(const Vector3& toward_sun, const Vector3& sun, const Vector3& sky,
                           const Vector3& ground);
  // What the headlights add to a puff's light at `at`: the surfaces' cone and fall-off, taken
  // at the puff's centre (once per puff, not per pixel) and as half of a face turned to them.
  static Vector3 LampLight(const ParticleView& view, const Vector3& at);

 private:
  struct Instance {
    float centre[3];
    float axis_u[3];
    float axis_v[3];
    float color[4];
    float shape[2];  // hardness 0..1 (a blob: -1), and its turn (radians)
  };
  std::unique_ptr<ShaderProgram> program_;
  GlVertexArray vao_;
  GlBuffer instances_;
  size_t buffer_capacity_ = 0;  // instances the buffer holds
  std::vector<Instance> scratch_;
  std::vector<std::pair<float, unsigned>> order_;  // puffs by distance, far first
  GLint view_projection_ = -1, eye_ = -1, fog_color_ = -1, fog_density_ = -1, fog_far_ = -1;
};

}  // namespace rl
