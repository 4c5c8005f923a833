#pragma once
// The renderer: an EngineSystem whose Render (last in every frame) draws the scene into the
// frame target and shows it in the window.
//
// Cameras: every enabled base camera in increasing depth, each followed by the overlay
// cameras of its stack in stack order (an overlay not in any stack draws nothing). A camera
// draws into its normalised viewport rect, clears as its clear flags say (a skybox clear
// draws the sky; overlays always clear depth only), and draws the mesh renderers whose layer
// its culling mask holds. The UI toolkit's draw list goes out with the UI toolkit's camera,
// over what that camera drew. With no base camera the frame is black.
//
// Lighting: one sun with wrapped (soft) diffuse and a sky/ground ambient, filtered shadows
// from a shadow map that follows the camera, exponential fog into the horizon colour for
// perspective base cameras. Materials: "_BaseColor" (alpha below 1 draws blended, after the opaque
// objects, far to near), "_EmissionColor", "_Smoothness", a texture by name with its tiling
// and offset in "_MainTex_ST" (x, y scale, z, w offset, as a colour), shader "unlit" for no
// lighting. The terrain of the physics world, when there is one, draws as a mesh with
// a generated ground texture. A scene's WorldPalette (Engine::palette) replaces the sun, sky,
// fog and ambient of the settings while it is set, colours the ground by its layers and adds its
// lamp's cone of light.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/vector.h"
#include "platform/backend/sdl/draw_item.h"
#include "platform/backend/sdl/frame_target.h"
#include "platform/backend/sdl/mesh_cache.h"
#include "platform/backend/sdl/particle_renderer.h"
#include "platform/backend/sdl/render_stats.h"
#include "platform/backend/sdl/shader_program.h"
#include "platform/backend/sdl/shadow_map.h"
#include "platform/backend/sdl/static_batcher.h"
#include "platform/backend/sdl/terrain_renderer.h"
#include "platform/backend/sdl/texture_cache.h"
#include "platform/backend/sdl/ui_renderer.h"
#include "platform/engine/engine_system.h"
#include "platform/ui/png_image.h"

namespace rl {

class Camera;
class Engine;
class SdlWindow;

struct RenderSettings {
  Vector3 toward_sun = Vector3{0.42f, 0.72f, -0.55f}.normalized();  // unit, world space
  Color sun_color{1.0f, 0.94f, 0.84f, 1};
  Color sky_zenith{0.22f, 0.42f, 0.78f, 1};
  Color sky_horizon{0.70f, 0.80f, 0.90f, 1};
  Color ground_haze{0.50f, 0.53f, 0.52f, 1};  // below the horizon, seen past the map's edge
  Color sky_ambient{0.40f, 0.46f, 0.56f, 1};
  Color ground_ambient{0.26f, 0.23f, 0.19f, 1};
  // 0 clear .. 1 overcast: the share of the sky the cloud layer covers.
  float cloud_cover = 0.45f;
  // 1/m: fog is 1 - exp(-d * density), and complete at the camera's far plane.
  float fog_density = 0.002f;
  bool shadows = true;
  // -1 picks by the GPU: 2048 texels, 4 lookups and 4x multisampling on graphics hardware;
  // 1024, 1 lookup and no multisampling on a software rasteriser (llvmpipe), which has no time
  // for more in a 60 Hz frame.
  int shadow_map_size = -1;
  int shadow_taps = -1;  // filtered lookups per pixel, 1 or 4; -1: 4 on hardware, 1 in software
  float shadow_distance = 70;  // metres ahead of the camera that shadows cover
  int msaa_samples = -1;
  // For play in real time: measure each frame's drawing (shown in the window) against the frame
  // budget (1 / Application::targetFrameRate(), default 60 Hz) for the engine's QualityTiers,
  // which steps down while frames miss it. Screenshot and benchmark runs leave it off, so their
  // pictures do not depend on the machine's load. Whether measured or not, the tier of the
  // engine's QualityTiers (when there is one) scales the frame target and can turn the shadows
  // off.
  bool measure_quality = false;
  // Shows each frame in the window's surface even when the window is offscreen, as a window on
  // a display does: for tests of what a player's window shows.
  bool present_offscreen = false;
};

class RenderSystem : public EngineSystem {
 public:
  // Needs the window's GL context current. The system shares the window, so the context
  // lives as long as the GL objects drawn with it, whichever of the system and the window's
  // other owners goes first. Each frame is shown in the window. nullptr with *error when the
  // GL side cannot be set up.
  static std::unique_ptr<RenderSystem> Create(Engine& engine, std::shared_ptr<SdlWindow> window,
                                              RenderSettings settings, std::string* error);
  ~RenderSystem() override;

  void Render() override;
  // The next scene gets its own static batches.
  void BeforeSceneUnload() override;

  // The last frame drawn, RGBA8 rows top first, width() x height() pixels.
  std::vector<uint8_t> ReadPixels() const { return Output().ReadPixels(); }
  // The last frame as a PNG, as the player saw it (the UI included); false with *error (nothing
  // drawn yet, or the file not written).
  bool SaveScreenshot(const std::string& path, std::string* error);
  int width() const { return Output().width(); }
  int height() const { return Output().height(); }
  // The 3D pass's own size: smaller than the picture by the quality tier's resolution scale.
  int scene_width() const { return target_.width(); }
  int scene_height() const { return target_.height(); }

  const RenderStats& stats() const { return stats_; }
  // Waits until the GPU has finished every frame so far (glFinish): for timing, since a
  // software rasteriser otherwise defers the work past the end of the frame.
  void Finish() const;
  // As resolved at creation: automatic choices are replaced by what was picked.
  RenderSettings& settings() { return settings_; }
  // True on a software rasteriser such as llvmpipe.
  bool software() const { return software_; }

  struct Key {  // Create's; not for use elsewhere
   private:
    friend class RenderSystem;
    Key() = default;
  };
  RenderSystem(Key, Engine& engine, std::shared_ptr<SdlWindow> window, RenderSettings settings);

 private:
  struct LitUniforms {
    GLint model, normal_matrix, base_color, emission, smoothness, metallic, uv_transform;
  };
  // One build of the lit shader (shader_sources::LitFeature bits); `camera` is the camera
  // serial its per-camera uniforms were last set for.
  struct LitProgram {
    std::unique_ptr<ShaderProgram> program;
    LitUniforms u{};
    int camera = -1;
    bool failed = false;
  };
  // The per-camera values every lit program takes, kept so a program first used halfway
  // through a camera gets them too.
  struct CameraLook {
    Matrix4x4 view_projection;
    Vector3 eye;
    Color fog_color;
    float fog_density = 0, fog_far = 1;
    bool lamp = false;
  };
  struct Viewport {
    int x, y, width, height;
  };
  bool Init(std::string* error);
  void GatherDrawItems();
  void DrawCamera(const Camera& camera, bool overlay, const UIDrawList& ui);
  Viewport ViewportOf(const Camera& camera) const {
    return ViewportOf(camera, target_.width(), target_.height());
  }
  static Viewport ViewportOf(const Camera& camera, int width, int height);
  // The UI camera's list over the bound framebuffer of this size.
  void DrawFullSizeUi(const UIDrawList& ui, int width, int height);
  // When the last frame went to the window with the UI drawn straight into it, puts the same
  // picture together in full_target_ (the scene scaled up, the UI as it stands now) and makes it
  // the output, so a picture taken between frames holds what the window shows.
  void ComposeShownFrame();
  // The finished picture: the full-size target when the 3D pass was drawn smaller and no
  // window shows it (in a window, the scene alone, the UI being drawn straight into the window,
  // until ComposeShownFrame puts the two together for a screenshot).
  const FrameTarget& Output() const { return composed_ ? full_target_ : target_; }
  bool RenderShadows(const Camera& camera, const std::vector<const DrawItem*>& casters);
  void DrawSky(const Matrix4x4& view_projection);
  // A material's texture: a content name, or a picture inside a model file.
  TextureInfo Texture(const std::string& name);
  void DrawItems(const std::vector<const DrawItem*>& items, bool shadows_on);
  // The lit program with these features, built on first use and given this camera's uniforms;
  // nullptr when it does not compile (logged once).
  LitProgram* UseLit(unsigned features);
  bool BuildLit(unsigned features, std::string* error);
  void Prewarm();
  void DrawShadowCasters(const std::vector<const DrawItem*>& casters);

  // First member, so it is released last: every GL object below dies with its context current.
  std::shared_ptr<SdlWindow> window_;
  Engine& engine_;
  RenderSettings settings_;
  RenderStats stats_;
  FrameTarget target_;
  // With a resolution scale below 1 the scene is drawn smaller into target_, then scaled into
  // this window-sized target, and the UI is drawn over it at full size so its text stays sharp.
  FrameTarget full_target_{0};
  bool ui_full_size_ = false;          // this frame
  bool composed_ = false;              // this frame: full_target_ holds the picture
  bool ui_in_window_ = false;          // this frame: the UI went straight into the window
  const Camera* ui_camera_ = nullptr;  // the UI's camera, when its list waits for full_target_
  ShadowMap shadow_map_;
  MeshCache meshes_;
  TextureCache textures_;
  // A model's pictures, decoded once from the bytes its file held (nullopt: refused, logged).
  std::map<std::string, std::optional<PngImage>, std::less<>> model_pictures_;
  StaticBatcher batcher_;
  UiRenderer ui_;
  TerrainRenderer terrain_;
  ParticleRenderer particles_;
  std::unique_ptr<ShaderProgram> depth_, sky_;
  std::vector<LitProgram> lit_;  // by feature bits
  CameraLook camera_look_;
  int camera_serial_ = 0;
  GLint depth_model_ = -1;
  GlVertexArray empty_vao_;  // the sky's triangle comes from gl_VertexID
  // Takes the scene's WorldPalette into the settings while it is set, and the settings' own
  // look back when it is cleared.
  void ApplyPalette();
  std::optional<RenderSettings> own_look_;  // the settings before a palette was applied

  Material default_material_;
  bool software_ = false;
  bool shadows_allowed_ = true;     // by the quality tier, this frame
  float terrain_lod_distance_ = 1;  // by the quality tier, this frame
  int far_land_lod_bias_ = 0;       // by the quality tier, this frame
  bool ground_grain_ = true;        // by the quality tier, this frame
  bool coarse_ground_ = false;      // by the quality tier, this frame
  bool smooth_upscale_ = true;      // by the quality tier, this frame
  int batch_requests_ = 0;          // ApplicationState::static_batch_requests when last built
  std::vector<DrawItem> items_;
};

}  // namespace rl
