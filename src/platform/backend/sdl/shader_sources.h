#pragma once
// The renderer's GLSL, written once as `#version 300 es` so the same text runs on a desktop
// core context and on phones. Attribute locations match GpuVertex (0 position, 1 normal,
// 2 uv, 3 colour) and UiVertex (0 position, 1 uv, 2 colour).

#include <string_view>

namespace rl::shader_sources {

// Value noise for the ground's patches, put before both lit stages' text where they need it.
inline constexpr std::string_view kNoise = R"(
precision highp float;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x),
             mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
// The ground's broad patches, metres across: the biome's cover and the track's ragged edge.
float Broad(vec2 p) { return Noise(p * 0.035) * 0.65 + Noise(p * 0.13) * 0.35; }
)";

// With COARSE_GROUND (kLitCoarseGround) the ground's broad patches are worked out at its
// vertices and only its fine grain per pixel.
inline constexpr std::string_view kLitVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec4 uUvTransform;  // xy scale, zw offset
uniform float uShadowNormalOffset;  // metres: receivers look up the map a little off the surface
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPos;
#if COARSE_GROUND
out float vBroad;
#endif
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
#if COARSE_GROUND
  vBroad = Broad(world.xz);
#endif
  vNormal = mat3(uNormalMatrix) * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vColor = aColor;
  vShadowPos = uShadowMatrix * vec4(world.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
  gl_Position = uViewProj * world;
}
)";

// Soft sun: wrapped diffuse so the terminator is gentle, a sky/ground hemisphere ambient,
// filtered shadows (each lookup is already a 2x2 comparison filter; four of them soften more), a
// little specular from "_Smoothness", and exponential fog toward the sky's horizon colour that
// closes completely at the far plane.
//
// The source is built into one program per set of features a draw needs, each switched on by a
// `#define` put after the version line (kLitFeatures): a software rasteriser runs both sides of
// every branch on a uniform for each pixel, so features not compiled in cost nothing.
//   TERRAIN      the ground's layers instead of the material's colour
//   LIT          sun, ambient and fog (without it: the colour, emission and fog only)
//   SHADOWS      the sun's shadow map, SHADOW_TAPS (1 or 4) lookups
//   LAMP         the headlights' cone
//   SHINY        metal and specular highlights ("_Metallic", "_Smoothness")
//   TEXTURED     the material's texture (without it the colour alone: no lookup of a white one)
//   COARSE_GROUND  with TERRAIN: the broad patches from the vertices (kLitVertex), fine grain only,
//                from a cheaper hash
inline constexpr std::string_view kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform float uSmoothness;
uniform float uMetallic;  // 0 dielectric .. 1 metal: dark diffuse, reflections in its own colour
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uFogFar;  // the camera's far plane: fog is complete there, so no edge shows
// The ground's layers (TERRAIN): vColor.r is how close the vertex lies to the track.
uniform vec3 uGrass;
uniform vec3 uDirt;
uniform vec3 uRock;
uniform vec3 uExtra;
uniform float uExtraShare;
// One cone of light (headlights, LAMP).
uniform vec3 uLampPos;
uniform vec3 uLampDir;
uniform vec3 uLampColor;
uniform float uLampRange;
uniform float uLampCos;
out vec4 fragColor;

#if TERRAIN
#if COARSE_GROUND
in float vBroad;
// The fine grain from a hash without a sine (a software rasteriser works a sine out the long
// way): the same kind of grain, not the same grains.
float FineHash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float Fine(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(FineHash(i), FineHash(i + vec2(1.0, 0.0)), f.x),
             mix(FineHash(i + vec2(0.0, 1.0)), FineHash(i + vec2(1.0, 1.0)), f.x), f.y);
}
#else
float Fine(vec2 p) { return Noise(p); }
#endif

// Grass, the biome's cover in broad noisy patches, dirt along the track with ragged edges, and
// rock where the ground is steep; fine noise breaks up every layer.
vec3 TerrainAlbedo(vec3 n) {
  vec2 p = vWorldPos.xz;
#if COARSE_GROUND
  float broad = vBroad;
#else
  float broad = Broad(p);
#endif
  float fine = Fine(p * 0.9);
  float extra = smoothstep(1.0 - uExtraShare - 0.07, 1.0 - uExtraShare + 0.07, broad);
  float dirt = smoothstep(0.45, 0.6, vColor.r + (broad - 0.5) * 0.35 + (fine - 0.5) * 0.12);
  float rock = smoothstep(0.2, 0.32, 1.0 - n.y + (fine - 0.5) * 0.08);
  vec3 c = mix(mix(mix(uGrass, uExtra, extra), uDirt, dirt), uRock, rock);
  return c * (0.86 + 0.28 * fine);
}
#endif

#if SHADOWS
float SunVisibility(float ndl) {
  vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = mix(0.0015, 0.0004, clamp(ndl, 0.0, 1.0));
  float z = p.z - bias;
  vec2 t = uShadowTexel;
  float s = texture(uShadowMap, vec3(p.xy + vec2(-0.7, -0.3) * t, z));
#if SHADOW_TAPS == 4
  s += texture(uShadowMap, vec3(p.xy + vec2(0.3, -0.7) * t, z));
  s += texture(uShadowMap, vec3(p.xy + vec2(0.7, 0.3) * t, z));
  s += texture(uShadowMap, vec3(p.xy + vec2(-0.3, 0.7) * t, z));
  s *= 0.25;
#endif
  return s;
}
#endif

void main() {
#if TERRAIN
  vec4 albedo = vec4(TerrainAlbedo(normalize(vNormal)), 1.0);
#if TEXTURED
  // The ground takes only the grain of its detail texture, not the texture's own tint.
  albedo.rgb *= dot(texture(uTexture, vUv).rgb, vec3(0.36));
#endif
#else
  vec4 albedo = uBaseColor * vColor;
#if TEXTURED
  albedo *= texture(uTexture, vUv);
#endif
#endif
  vec3 color = albedo.rgb;
#if LIT
  vec3 n = normalize(vNormal);
  float ndl = dot(n, uSunDir);
  float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
#if SHADOWS
  float sun = ndl > -0.3 ? SunVisibility(ndl) : 1.0;
#else
  float sun = 1.0;
#endif
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
#if SHINY
  color = albedo.rgb * (ambient + uSunColor * diffuse * sun) * (1.0 - 0.7 * uMetallic);
#else
  color = albedo.rgb * (ambient + uSunColor * diffuse * sun);
#endif
#if LAMP
  vec3 to_lamp = uLampPos - vWorldPos;
  float dist = length(to_lamp);
  vec3 l = to_lamp / max(dist, 0.001);
  float cone = smoothstep(uLampCos, mix(uLampCos, 1.0, 0.35), dot(-l, uLampDir));
  float fall = clamp(1.0 - dist / uLampRange, 0.0, 1.0);
  color += albedo.rgb * uLampColor * (max(dot(n, l), 0.0) * cone * fall * fall * 4.0);
#endif
#if SHINY
  vec3 view = normalize(uCameraPos - vWorldPos);
  // No environment map: a metal mirrors the sky above it and the ground below.
  vec3 r = reflect(-view, n);
  color += uMetallic * albedo.rgb * mix(uGroundAmbient, uSkyAmbient, r.y * 0.5 + 0.5);
  vec3 halfway = normalize(view + uSunDir);
  float highlight = pow(max(dot(n, halfway), 0.0), 8.0 + 120.0 * uSmoothness) * step(0.0, ndl);
  vec3 tint = mix(vec3(1.0), albedo.rgb, uMetallic);
  color += uSunColor * tint * (uSmoothness * highlight * sun * 0.5);
#endif
#endif
  color += uEmission;
  float d = length(vWorldPos - uCameraPos);
  float fog = max(1.0 - exp(-d * uFogDensity), smoothstep(0.5 * uFogFar, uFogFar, d) * step(1e-9, uFogDensity));
  color = mix(color, uFogColor, fog);
  fragColor = vec4(color, albedo.a);
}
)";

// The feature bits of kLitFragment's programs.
enum LitFeature : unsigned {
  kLitTerrain = 1,
  kLitLit = 2,
  kLitShadows = 4,
  kLitLamp = 8,
  kLitShiny = 16,
  kLitTextured = 32,
  kLitCoarseGround = 64,
  kLitVariants = 128,
};

// Reads position alone, at the same location 0 as the lit shader, so the same vertex buffers can
// feed both. The transform is the one in kLitVertex without the normal offset: a caster is drawn
// where it really is, and only the receiver's lookup moves. Adding the offset here as well would
// shift both sides and cancel part of its effect.
inline constexpr std::string_view kDepthVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPosition, 1.0)); }
)";

// The empty main is enough because the rasterizer writes depth by itself, and GLES 3.0 will not
// link a program without a fragment stage. With no colour output it suits a framebuffer that has
// only a depth attachment, like ShadowMap's. Nothing is discarded, so a see-through texel casts a
// solid shadow. The depth bias is applied at lookup, in SunVisibility.
inline constexpr std::string_view kDepthFragment = R"(#version 300 es
precision highp float;
void main() {}
)";

// A full-screen triangle; each pixel's view ray is rebuilt from the inverse view-projection,
// so perspective and orthographic cameras both get the right sky.
inline constexpr std::string_view kSkyVertex = R"(#version 300 es
precision highp float;
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The view direction runs from the pixel's near-plane point to its far-plane point, each divided
// by its own w before subtracting. The split at h = 0 also keeps pow away from a negative base,
// which GLSL leaves undefined; below it the haze is complete at h = -1/6. Of the two sun powers,
// 900 makes the disc and 24 the glow: 5 degrees off the sun they give about 0.03 and 0.91. The
// 0.08 added to h keeps the cloud coordinates finite at the horizon. A cover of 0.5 fades clouds
// in over noise values from 0.5 to 0.8.
inline constexpr std::string_view kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGroundHaze;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uCloudCover;
out vec4 fragColor;
float Hash(vec2 p) {
  return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
float Noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x),
             f.y);
}
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float h = dir.y;
  vec3 sky = h >= 0.0 ? mix(uHorizon, uZenith, pow(h, 0.6))
                      : mix(uHorizon, uGroundHaze, clamp(-h * 6.0, 0.0, 1.0));
  float s = max(dot(dir, uSunDir), 0.0);
  sky += uSunColor * (pow(s, 900.0) * 3.0 + pow(s, 24.0) * 0.12);
  if (h > 0.0 && uCloudCover > 0.0) {
    // One flat cloud layer seen in perspective: two octaves of noise, thinning towards the
    // horizon where the layer would blur into haze; lit from the sun's side.
    vec2 p = dir.xz / (h + 0.08) * 1.6;
    float n = Noise(p) * 0.65 + Noise(p * 2.7 + 5.3) * 0.35;
    float c = smoothstep(1.0 - uCloudCover, 1.15 - uCloudCover * 0.7, n) * smoothstep(0.0, 0.25, h);
    vec3 cloud = mix(uHorizon * 0.9, vec3(1.0), 0.55 + 0.45 * s) * (0.75 + 0.25 * uSunColor);
    sky = mix(sky, cloud, c * 0.9);
  }
  fragColor = vec4(sky, 1.0);
}
)";

// UI quads in world space, projected by the UI camera. uTextMode reads the texture's red
// channel as coverage (the font atlas); otherwise the texture is an RGBA image.
inline constexpr std::string_view kUiVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// In text mode the texel's colour becomes white and its red value the alpha, so a glyph takes the
// vertex colour: coverage 0.5 under a vertex alpha of 0.8 gives 0.4. The colour itself is not
// multiplied by coverage, so blending has to weight it by source alpha or glyph edges come out
// solid. Any uTextMode other than 1 tints the image by the vertex colour.
inline constexpr std::string_view kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uTextMode;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  if (uTextMode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
  fragColor = vColor * t;
}
)";

}  // namespace rl::shader_sources
