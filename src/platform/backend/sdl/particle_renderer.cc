/*
 * Turns a particle field into one instanced draw: the CPU builds a list of quads and the two
 * shaders place, fog and fade them. Init has to succeed before Draw, which relies on the program,
 * uniform locations and vertex layout made there. Draw refills the same scratch vectors on each
 * call, uploads them in drawing order, and before returning turns blending and polygon offset off
 * and depth writes back on. The two light functions are pure arithmetic: Draw calls LampLight for
 * each puff, while the sun and sky part arrives ready-made in view.light.
 */
#include "platform/backend/sdl/particle_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "platform/engine/particle_field.h"

namespace rl {
namespace {

// Corners from gl_VertexID as a 4-vertex strip; a blob (shape.x < 0) only darkens, and fades
// with the fog rather than taking its colour.
constexpr std::string_view kVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 iCentre;
layout(location = 1) in vec3 iAxisU;
layout(location = 2) in vec3 iAxisV;
layout(location = 3) in vec4 iColor;
layout(location = 4) in vec2 iShape;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uFogFar;
out vec2 vCorner;
out vec4 vColor;
out vec2 vShape;
const float kBlobPull = 0.35;  // m
void main() {
  vec2 c = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, gl_VertexID < 2 ? -1.0 : 1.0);
  vec3 p = iCentre + iAxisU * c.x + iAxisV * c.y;
  float d = length(p - uEye);
  // Pulled toward the eye along the view ray: the same pixels, nearer. A blob so that it lies in
  // front of the drawn ground, whose triangles stand a little off the physics surface it was
  // placed on; a puff by its radius, so its flat quad stands at the front of the ball it draws
  // and does not cut a hard line where it meets the ground.
  float pull = iShape.x < 0.0 ? kBlobPull : length(iAxisU);
  p += (uEye - p) * (min(pull, 0.5 * d) / max(d, 0.001));
  float fog = uFogDensity > 0.0
      ? max(1.0 - exp(-d * uFogDensity), smoothstep(0.5 * uFogFar, uFogFar, d)) : 0.0;
  vColor = iShape.x < 0.0 ? vec4(0.0, 0.0, 0.0, iColor.a * (1.0 - fog))
                          : vec4(mix(iColor.rgb, uFogColor, fog), iColor.a);
  vCorner = c;
  vShape = iShape;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// A puff is densest in the middle and thins smoothly to nothing at its rim; a hard one (a mud
// clod, a drop) keeps its body to a short soft edge. A blob is a rounded rectangle. No roots or
// sines: a software rasteriser shades every covered pixel of every puff.
constexpr std::string_view kFragment = R"(#version 300 es
precision highp float;
in vec2 vCorner;
in vec4 vColor;
in vec2 vShape;
out vec4 fragColor;
void main() {
  vec2 q = vCorner * vCorner;
  float a;
  if (vShape.x < 0.0) {
    a = 1.0 - smoothstep(0.04, 1.0, q.x * q.x + q.y * q.y);
  } else {
    float inside = max(1.0 - q.x - q.y, 0.0);
    a = mix(inside * inside, min(inside * 3.0, 1.0), vShape.x);
  }
  fragColor = vec4(vColor.rgb, a * vColor.a);
}
)";

void Put(float* out, const Vector3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

}  // namespace

Vector3 ParticleRenderer::PuffLight(const Vector3& toward_sun, const Vector3& sun,
                                    const Vector3& sky, const Vector3& ground) {
  // The sun wraps past the horizon: straight up (y = 1) gives 1, level (y = 0) gives 0.3 / 1.3 =
  // 0.23, and the light reaches 0 at y = -0.3.
  const float diffuse = std::clamp((toward_sun.y + 0.3f) / 1.3f, 0.0f, 1.0f);
  return sky * 0.85f + ground * 0.15f + sun * diffuse;
}

Vector3 ParticleRenderer::LampLight(const ParticleView& view, const Vector3& at) {
  if (view.lamp_range <= 0) return {};
  const Vector3 from_lamp = at - view.lamp_position;
  const float distance = from_lamp.magnitude();
  const float fall = std::clamp(1.0f - distance / view.lamp_range, 0.0f, 1.0f);
  if (fall <= 0) return {};
  // Almost at the lamp itself the direction is undefined, so the puff counts as lying on the
  // beam's axis.
  const float along =
      distance > 0.001f ? Vector3::Dot(from_lamp / distance, view.lamp_direction) : 1.0f;
  // The beam reaches full strength 35% of the way from its edge to the axis, measured in cosines.
  // With lamp_cos_half 0.8, full is 0.87, and a puff at 0.835 gets t = 0.5. The floor on the
  // divisor covers lamp_cos_half = 1, where the two meet.
  const float edge = view.lamp_cos_half, full = edge + (1.0f - edge) * 0.35f;
  const float t = std::clamp((along - edge) / std::max(full - edge, 1e-4f), 0.0f, 1.0f);
  const float cone = t * t * (3 - 2 * t);
  // On the axis at half the range this is 1 x 0.5 x 0.5 x 2 = 0.5 of the lamp colour.
  return view.lamp_color * (cone * fall * fall * 2.0f);
}

bool ParticleRenderer::Init(std::string* error) {
  program_ = ShaderProgram::Build("particles", kVertex, kFragment, error);
  if (!program_) return false;
  view_projection_ = program_->Location("uViewProj");
  eye_ = program_->Location("uEye");
  fog_color_ = program_->Location("uFogColor");
  fog_density_ = program_->Location("uFogDensity");
  fog_far_ = program_->Location("uFogFar");
  vao_.reset(GenVertexArray());
  instances_.reset(GenBuffer());
  glBindVertexArray(vao_.get());
  glBindBuffer(GL_ARRAY_BUFFER, instances_.get());
  static constexpr auto kStride = static_cast<GLsizei>(sizeof(Instance));
  // Each pointer records the buffer bound at this moment, so instances_ must be bound first. The
  // divisor of 1 steps the attributes once per quad instead of once per corner. Instance's layout
  // can change freely as long as the sizes here follow it.
  const auto attribute = [](GLuint location, GLint size, size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(location, 1);
  };
  attribute(0, 3, offsetof(Instance, centre));
  attribute(1, 3, offsetof(Instance, axis_u));
  attribute(2, 3, offsetof(Instance, axis_v));
  attribute(3, 4, offsetof(Instance, color));
  attribute(4, 2, offsetof(Instance, shape));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  scratch_.reserve(ParticleField::kDefaultCapacity + ParticleField::kMaxBlobs);
  order_.reserve(ParticleField::kDefaultCapacity);
  return true;
}

void ParticleRenderer::Draw(const ParticleField& field, const ParticleView& view,
                            RenderStats& stats) {
  scratch_.clear();
  if (view.blobs) {
    for (const ShadowBlob& b : field.blobs()) {
      Instance in{};
      // Lifted a little off the ground, which the polygon offset below helps hold.
      Put(in.centre, b.centre + b.normal * 0.04f);
      // The cross product is normalised but b.forward is used as it stands, so its length scales
      // half_length.
      Put(in.axis_u, Vector3::Cross(b.normal, b.forward).normalized() * b.half_width);
      Put(in.axis_v, b.forward * b.half_length);
      in.color[3] = std::clamp(b.darkness, 0.0f, 1.0f);
      in.shape[0] = -1;
      scratch_.push_back(in);
    }
  }
  const std::vector<Particle>& puffs = field.particles();
  order_.clear();
  // 0.004 is about one step of an 8-bit channel (1 / 255), so what is dropped would hardly show.
  for (size_t i = 0; i < puffs.size(); ++i)
    if (puffs[i].opacity() > 0.004f)
      order_.push_back({(puffs[i].position - view.eye).sqrMagnitude(), static_cast<unsigned>(i)});
  std::sort(order_.begin(), order_.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [distance, i] : order_) {
    const Particle& p = puffs[i];
    const float half = p.diameter() * 0.5f;
    // Turns both half-axes by the same angle so the quad stays square: angle 0 puts axis_u along
    // view.right, a quarter turn puts it along view.up.
    const float c = std::cos(p.angle) * half, s = std::sin(p.angle) * half;
    Instance in{};
    Put(in.centre, p.position);
    Put(in.axis_u, view.right * c + view.up * s);
    Put(in.axis_v, view.up * c - view.right * s);
    const Vector3 light = view.light + LampLight(view, p.position);
    in.color[0] = p.color.r * light.x;
    in.color[1] = p.color.g * light.y;
    in.color[2] = p.color.b * light.z;
    in.color[3] = p.opacity();
    in.shape[0] = std::clamp(p.hardness, 0.0f, 1.0f);
    in.shape[1] = p.angle;
    scratch_.push_back(in);
  }
  if (scratch_.empty()) return;

  glBindBuffer(GL_ARRAY_BUFFER, instances_.get());
  const size_t bytes = scratch_.size() * sizeof(Instance);
  if (scratch_.size() > buffer_capacity_) {
    // Growing to the vector's capacity, not just its size, avoids a new allocation whenever a few
    // more puffs appear. The buffer does not shrink; the data itself follows in glBufferSubData.
    buffer_capacity_ = std::max(scratch_.size(), scratch_.capacity());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer_capacity_ * sizeof(Instance)),
                 nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), scratch_.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  program_->Use();
  ShaderProgram::Set(view_projection_, view.view_projection);
  glUniform3f(eye_, view.eye.x, view.eye.y, view.eye.z);
  glUniform3f(fog_color_, view.fog_color.x, view.fog_color.y, view.fog_color.z);
  glUniform1f(fog_density_, view.fog_density);
  glUniform1f(fog_far_, view.fog_far);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Puffs are hidden by the scene but must not hide each other, or a near one's clear rim would
  // cut holes in those behind.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses GL_ONE so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1, where
  // GL_SRC_ALPHA would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  glBindVertexArray(vao_.get());
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(scratch_.size()));
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  stats.draw_calls += 1;
  stats.triangles += static_cast<int>(scratch_.size()) * 2;
  stats.particle_quads += static_cast<int>(scratch_.size());
}

}  // namespace rl
