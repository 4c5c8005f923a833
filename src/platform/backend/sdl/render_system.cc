/*
 * Draws the frame: renderers, static batches and terrain are gathered once into items_, and that
 * list is then culled, sorted and drawn for each base camera and the overlays stacked on it.
 * Render drives this in a fixed order, with the palette applied to settings_ before the cameras
 * read it, and the target resolved before it is scaled or shown. DrawCamera publishes its view in
 * camera_look_ and raises camera_serial_, which tells UseLit to resend a program's per-camera
 * uniforms. Lit programs are built on demand, one per feature set. When the scene is drawn below
 * full size, the UI waits and goes over the enlarged picture.
 */
#include "platform/backend/sdl/render_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "core/log.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/backend/sdl/shader_sources.h"
#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/model_cache.h"
#include "platform/engine/particle_field.h"
#include "platform/engine/quality_tiers.h"
#include "platform/ui/ui_system.h"

namespace rl {
namespace {

// The six planes of a view-projection's frustum, each (a, b, c, d) with a unit normal
// pointing inside; GL clip space, so near is row 3 + row 2.
struct Frustum {
  Vector4 planes[6];
  explicit Frustum(const Matrix4x4& m) {
    const auto row = [&](int r) { return Vector4{m.m(r, 0), m.m(r, 1), m.m(r, 2), m.m(r, 3)}; };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A point is in view when -w <= x <= w, and likewise for y and z. Row 3 plus row 0 applied to
    // the point gives w + x, which is positive on the inner side of the left plane; the other five
    // follow the same pattern.
    const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
      const float len = raw[i].xyz().magnitude();
      // With a unit normal the plane equation yields a true distance, which Sees compares with a
      // radius. A zero normal is kept as it is to avoid dividing by zero.
      planes[i] = len > 0 ? raw[i] / len : raw[i];
    }
  }
  bool Sees(const Bounds& b) const {
    // A sphere is dropped only when wholly behind one plane: with radius 2, a centre 1.5 outside
    // is kept and one 2.5 outside is not. Near a corner a sphere just out of view may still pass,
    // which costs a draw but loses nothing.
    for (const Vector4& p : planes)
      if (p.x * b.centre.x + p.y * b.centre.y + p.z * b.centre.z + p.w < -b.radius) return false;
    return true;
  }
};

Vector3 Rgb(Color c) {
  return {c.r, c.g, c.b};
}

bool IsUnlit(const Material& m) {
  // A prefix match, so any shader name that begins this way skips lighting, shadows and the lamp
  // in DrawItems.
  return m.shader.rfind("unlit", 0) == 0 || m.shader.rfind("Unlit", 0) == 0;
}

bool IsTransparent(const Material& m) {
  // Only the material's own alpha decides; see-through texels in its texture do not move it to the
  // blended pass.
  return m.color().a < 0.999f;
}

// The version line, the defines of `features` and, for the ground, the noise.
std::string LitPreamble(unsigned features) {
  namespace src = shader_sources;
  // GLSL requires #version ahead of everything else, so the defines, the noise and the shader body
  // are all appended after it.
  std::string text = "#version 300 es\n";
  const auto define = [&](const char* name, bool on) {
    text += std::string("#define ") + name + (on ? " 1\n" : " 0\n");
  };
  const bool terrain = (features & src::kLitTerrain) != 0;
  // Both stages take this preamble, so they agree on COARSE_GROUND. The flag means nothing without
  // the terrain one and is then written as 0.
  define("COARSE_GROUND", terrain && (features & src::kLitCoarseGround) != 0);
  if (terrain) text += src::kNoise;
  return text;
}

std::string LitVertex(unsigned features) {
  return LitPreamble(features) + std::string(shader_sources::kLitVertex);
}

// kLitFragment with the defines of `features` after its version line.
std::string LitFragment(unsigned features, int shadow_taps) {
  namespace src = shader_sources;
  std::string text = LitPreamble(features);
  // Names are defined as 0 when off, not left out, so a shader must test them with #if; #ifdef
  // would be true either way.
  const auto define = [&](const char* name, bool on) {
    text += std::string("#define ") + name + (on ? " 1\n" : " 0\n");
  };
  define("TERRAIN", (features & src::kLitTerrain) != 0);
  define("LIT", (features & src::kLitLit) != 0);
  define("SHADOWS", (features & src::kLitShadows) != 0);
  define("LAMP", (features & src::kLitLamp) != 0);
  define("SHINY", (features & src::kLitShiny) != 0);
  define("TEXTURED", (features & src::kLitTextured) != 0);
  text += "#define SHADOW_TAPS " + std::to_string(shadow_taps) + "\n";
  text += src::kLitFragment;
  return text;
}

float Clamped(const Material& m, const char* property) {
  // A missing property counts as 0, which keeps plain materials out of the shiny variant.
  return m.HasProperty(property) ? std::clamp(m.GetFloat(property), 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// The target's 0 samples and the 1024 map are placeholders: Init replaces both once it has settled
// the settings for this GL renderer.
RenderSystem::RenderSystem(Key, Engine& engine, std::shared_ptr<SdlWindow> window,
                           RenderSettings settings)
    : window_(std::move(window)),
      engine_(engine),
      settings_(settings),
      target_(0),
      shadow_map_(1024),
      textures_(engine.settings().content_dir) {}

RenderSystem::~RenderSystem() = default;

std::unique_ptr<RenderSystem> RenderSystem::Create(Engine& engine,
                                                   std::shared_ptr<SdlWindow> window,
                                                   RenderSettings settings, std::string* error) {
  auto system = std::make_unique<RenderSystem>(Key{}, engine, std::move(window), settings);
  if (!system->Init(error)) return nullptr;
  return system;
}

bool RenderSystem::Init(std::string* error) {
  // The string is null when GL cannot answer; the empty name then selects the hardware defaults
  // below.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = renderer ? renderer : "";
  software_ = name.find("llvmpipe") != std::string::npos ||
              name.find("softpipe") != std::string::npos ||
              name.find("SwiftShader") != std::string::npos;
  // A negative count asks for a default, so an explicit 0 still turns multisampling off.
  if (settings_.msaa_samples < 0) settings_.msaa_samples = software_ ? 0 : 4;
  textures_.set_trilinear(!software_);
  if (settings_.shadow_map_size <= 0) settings_.shadow_map_size = software_ ? 1024 : 2048;
  // Only 1 and 4 taps are accepted: a setting of 2, for instance, becomes 4 on hardware and 1 on a
  // software rasteriser.
  if (settings_.shadow_taps != 1 && settings_.shadow_taps != 4)
    settings_.shadow_taps = software_ ? 1 : 4;
  target_ = FrameTarget(settings_.msaa_samples);
  shadow_map_ = ShadowMap(settings_.shadow_map_size);
  namespace src = shader_sources;
  // One slot per feature set, sized once here: UseLit hands out pointers into this vector, and a
  // later resize would leave them dangling.
  lit_.resize(src::kLitVariants);
  // The plainest lit build first: a driver that cannot compile it cannot draw the scene.
  if (!BuildLit(src::kLitLit, error)) return false;
  depth_ = ShaderProgram::Build("depth", src::kDepthVertex, src::kDepthFragment, error);
  if (!depth_) return false;
  sky_ = ShaderProgram::Build("sky", src::kSkyVertex, src::kSkyFragment, error);
  if (!sky_) return false;
  if (!ui_.Init(&textures_, engine_.settings().content_dir, error)) return false;
  if (!particles_.Init(error)) return false;
  depth_model_ = depth_->Location("uModel");
  // The sky triangle has no vertex attributes, but a core profile context still wants a vertex
  // array bound to draw.
  empty_vao_.reset(GenVertexArray());
  // Comes last because it draws with the lit programs, the sky program, the textures and the empty
  // vertex array set up above.
  if (software_) Prewarm();
  return true;
}

void RenderSystem::Prewarm() {
  namespace src = shader_sources;
  // A software rasteriser compiles each program for the state it is drawn in the first time it
  // is drawn so: a level's first frame would stall on a dozen of them. One triangle per program
  // a level draws with, in the state the scene pass draws in, into a few pixels of a target like
  // the frame's, does that now.
  FrameTarget warm(settings_.msaa_samples);
  // Failure here is harmless to the result: programs are then built and warmed when first drawn.
  if (!warm.Resize(4, 4)) return;
  MeshData triangle;
  // One oversized triangle covers the whole -1 to 1 square, so each pixel of the small target gets
  // shaded.
  triangle.vertices = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
  triangle.normals.assign(3, {0, 0, -1});
  triangle.uvs.assign(3, {});
  triangle.colors.assign(3, Color::White());
  triangle.indices = {0, 1, 2};
  const GpuMesh mesh = GpuMesh::FromMeshData(triangle);
  warm.BindForDrawing();
  glViewport(0, 0, 4, 4);
  glScissor(0, 0, 4, 4);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  mesh.Bind();
  for (const bool blended : {false, true}) {
    if (blended) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDepthMask(blended ? GL_FALSE : GL_TRUE);
    for (const unsigned lamp : {0u, unsigned{src::kLitLamp}})
      for (const unsigned base :
           {unsigned{src::kLitTerrain | src::kLitLit | src::kLitTextured}, unsigned{src::kLitLit},
            unsigned{src::kLitTerrain | src::kLitLit},
            unsigned{src::kLitTerrain | src::kLitLit | src::kLitCoarseGround},
            unsigned{src::kLitLit | src::kLitTextured}, unsigned{src::kLitLit | src::kLitShiny},
            unsigned{src::kLitLit | src::kLitShiny | src::kLitTextured}, 0u}) {
        if (blended && (base & src::kLitTerrain)) continue;
        // The unlit program gets no lamp bit because DrawItems sets that bit on lit materials
        // only; warming it would build a variant that is not drawn.
        LitProgram* lit = UseLit(base == 0 ? 0 : base | lamp);
        if (!lit) continue;
        ShaderProgram::Set(lit->u.model, Matrix4x4::Identity());
        ShaderProgram::Set(lit->u.normal_matrix, Matrix4x4::Identity());
        const TextureInfo tex =
            base & src::kLitTerrain ? textures_.TerrainDetail() : textures_.White();
        glBindTexture(GL_TEXTURE_2D, tex.id);
        mesh.Draw(0, 3);
      }
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  DrawSky(Matrix4x4::Identity());
  glDisable(GL_SCISSOR_TEST);
  // DrawSky leaves culling on, so it is switched off again here.
  glDisable(GL_CULL_FACE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The warm-up's sky draw was counted; without this it would show in the statistics before the
  // first frame.
  stats_.Reset();
}

void RenderSystem::Finish() const {
  // Blocks until the GPU has done all the work issued so far, which Render needs to time a frame.
  glFinish();
}

void RenderSystem::BeforeSceneUnload() {
  // Lets go of the static batches before their scene does; GatherDrawItems builds new ones when
  // the batcher reports none built.
  batcher_.Clear();
}

bool RenderSystem::SaveScreenshot(const std::string& path, std::string* error) {
  // When the UI went straight into the window, no readable target holds the finished picture yet,
  // so it is put together first.
  ComposeShownFrame();
  const FrameTarget& out = Output();
  if (out.width() == 0) {
    *error = "nothing has been drawn yet";
    return false;
  }
  return WritePng(path, out.ReadPixels(), out.width(), out.height(), error);
}

void RenderSystem::GatherDrawItems() {
  items_.clear();
  std::vector<MeshRenderer*> renderers;
  for (MeshRenderer* r : engine_.FindObjectsOfType<MeshRenderer>())
    if (r->enabled() && !r->destroyed()) renderers.push_back(r);
  // BatchingUtility may mark more renderers static after the scene was first drawn.
  if (!batcher_.built() || batch_requests_ != engine_.application().static_batch_requests) {
    // The count is remembered so that batches are rebuilt only after a new request, not on each
    // frame.
    batch_requests_ = engine_.application().static_batch_requests;
    batcher_.Build(renderers);
    stats_.static_batches = static_cast<int>(batcher_.batch_count());
  }
  batcher_.AppendDrawItems(items_);
  for (MeshRenderer* r : renderers) {
    // A renderer already inside a batch would otherwise be drawn twice. One marked static but not
    // covered still gets its own draw.
    if (r->isStatic && batcher_.Covers(*r)) continue;
    const GpuMesh* mesh = meshes_.For(*r);
    if (!mesh || mesh->empty()) continue;
    DrawItem item;
    item.mesh = mesh;
    item.model = r->transform().localToWorldMatrix();
    // Items point into the renderers' own material lists, so they are good for this frame only;
    // the list is cleared and gathered again at the next Render.
    item.material = r->materials.empty() ? &default_material_ : &r->materials.front();
    item.layer = r->gameObject()->layer();
    item.cast_shadows = r->castShadows;
    item.receive_shadows = r->receiveShadows;
    item.mirrored = IsMirrored(item.model);
    item.world_bounds = TransformBounds(mesh->bounds(), item.model);
    // Only a mesh of the renderer's own can have parts; a built-in primitive is drawn whole.
    const std::vector<MeshData::Submesh>* submeshes =
        r->primitive == PrimitiveMesh::kNone && r->mesh ? &r->mesh->submeshes : nullptr;
    if (!submeshes || submeshes->empty()) {
      items_.push_back(item);
      continue;
    }
    // A material the renderer lacks falls back to its last one.
    for (size_t i = 0; i < submeshes->size(); ++i) {
      // With three submeshes and two materials, the parts use materials 0, 1 and 1. With no
      // material at all, each part keeps the default set above.
      item.first = (*submeshes)[i].first;
      item.count = (*submeshes)[i].count;
      if (!r->materials.empty())
        item.material = &r->materials[std::min(i, r->materials.size() - 1)];
      items_.push_back(item);
    }
  }
  // Ground chunks join the same list, so culling, sorting and shadows treat them like other items;
  // their level of detail is chosen later, per camera.
  terrain_.AppendDrawItems(engine_, engine_.palette(), items_);
}

void RenderSystem::Render() {
  QualityTiers* quality = engine_.GetSystem<QualityTiers>();
  const QualityLevel* level = quality ? &quality->level() : nullptr;
  const float scale = level ? level->resolution_scale : 1.0f;
  const auto scaled = [scale](int pixels) {
    // The floor of 1 keeps a tiny screen drawable: 1280 pixels at 0.75 give 960, while 1 pixel at
    // 0.3 would round to 0.
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * scale)));
  };
  if (!target_.Resize(scaled(Screen::width()), scaled(Screen::height()))) return;
  // The full-size target is touched only when the scene is drawn smaller. If it cannot be sized,
  // the flag stays false and DrawCamera draws the UI at scene resolution instead.
  ui_full_size_ = scale < 1 && full_target_.Resize(Screen::width(), Screen::height());
  // DrawCamera sets this again if the UI's camera is drawn this frame; clearing it stops a pointer
  // from an earlier frame being followed.
  ui_camera_ = nullptr;
  shadows_allowed_ = !level || level->shadows;
  terrain_lod_distance_ = level ? level->terrain_lod_distance : 1.0f;
  far_land_lod_bias_ = level ? level->far_land_lod_bias : 0;
  ground_grain_ = !level || level->ground_grain;
  coarse_ground_ = level && level->coarse_ground;
  smooth_upscale_ = !level || level->smooth_upscale;
  // Timing needs Finish, which stalls the GPU, so it ends once the quality level has settled.
  const bool measure = settings_.measure_quality && quality && !quality->settled();
  const auto start = std::chrono::steady_clock::now();
  // Must come before GatherDrawItems, which may record a new batch count.
  stats_.Reset();
  meshes_.Collect();
  ApplyPalette();
  GatherDrawItems();
  UISystem* ui = engine_.GetSystem<UISystem>();
  const UIDrawList ui_list = ui ? ui->BuildDrawList() : UIDrawList{};

  target_.BindForDrawing();
  glViewport(0, 0, target_.width(), target_.height());
  // glClear obeys both the scissor box and the depth mask, so the box goes off and depth writes go
  // on before the whole target is cleared.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  std::vector<Camera*> bases;
  for (Camera* c : Camera::allCameras())
    if (c->renderType == CameraRenderType::kBase) bases.push_back(c);
  // Lower depth is drawn first and so ends up underneath. The stable sort keeps cameras of equal
  // depth in their listed order from frame to frame.
  std::stable_sort(bases.begin(), bases.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  for (Camera* base : bases) {
    DrawCamera(*base, false, ui_list);
    for (const Handle<Camera>& h : base->cameraStack) {
      const Camera* overlay = h.get();
      // A stacked camera may have been destroyed, switched off or changed to another type since it
      // was added, so it is checked at each use.
      if (overlay && overlay->isActiveAndEnabled() &&
          overlay->renderType == CameraRenderType::kOverlay)
        DrawCamera(*overlay, true, ui_list);
    }
  }

  target_.Resolve();
  // An offscreen window's surface is never seen: the frame target is the picture.
  const bool present = window_ && (!window_->offscreen() || settings_.present_offscreen);
  // A scene drawn smaller is scaled up once: into the window when there is one to show it in,
  // else into the full-size target that is then the picture; the UI goes over it at full size.
  composed_ = ui_full_size_ && !present;
  // Records that the finished picture exists only in the window, so ComposeShownFrame knows it
  // must rebuild it for a screenshot.
  ui_in_window_ = ui_full_size_ && present && ui_camera_;
  if (composed_) {
    full_target_.FillFrom(target_, smooth_upscale_);
    full_target_.BindForDrawing();
    DrawFullSizeUi(ui_list, full_target_.width(), full_target_.height());
  }
  if (present) {
    int w = 0, h = 0;
    window_->DrawableSize(&w, &h);
    Output().PresentTo(w, h, smooth_upscale_);
    if (ui_full_size_) {
      // DrawFullSizeUi draws into whatever framebuffer is bound, so the window's own is bound
      // first.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      DrawFullSizeUi(ui_list, w, h);
    }
  }
  // Showing the picture counts toward the frame too (a software rasteriser copies it into
  // the window), unless the swap waits for the display's refresh and so would always fill
  // the budget.
  const bool swap_waits = present && window_->vsync();
  if (measure && swap_waits) Finish();
  if (present) window_->Swap();
  if (measure) {
    if (!swap_waits) Finish();
    // Without a positive target rate the budget is that of 60 frames a second, 16.7 ms; a target
    // of 30 gives 33.3 ms.
    const int fps = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
    quality->MeasureFrame(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
        1000.0 / fps);
  }
  textures_.EndFrame();
}

void RenderSystem::ComposeShownFrame() {
  // Nothing to do when the UI is already in a readable target, or when this ran before for the
  // same frame.
  if (!ui_in_window_ || composed_) return;
  const UISystem* ui = engine_.GetSystem<UISystem>();
  if (!ui) return;
  // Last frame's UI camera may be gone by now; the list names the live one.
  const UIDrawList list = ui->BuildDrawList();
  // If the list names no camera, DrawFullSizeUi returns at once and the picture is the scene
  // alone.
  ui_camera_ = list.camera;
  full_target_.FillFrom(target_, smooth_upscale_);
  full_target_.BindForDrawing();
  DrawFullSizeUi(list, full_target_.width(), full_target_.height());
  composed_ = true;
}

// The caller binds the destination first. After drawing, the window's framebuffer is left bound,
// but the early return for a missing camera leaves the binding alone.
void RenderSystem::DrawFullSizeUi(const UIDrawList& ui, int width, int height) {
  if (!ui_camera_) return;
  const Viewport vp = ViewportOf(*ui_camera_, width, height);
  glViewport(vp.x, vp.y, vp.width, vp.height);
  glScissor(vp.x, vp.y, vp.width, vp.height);
  glEnable(GL_SCISSOR_TEST);
  ui_.Draw(ui, ui_camera_->projectionMatrix() * ui_camera_->worldToCameraMatrix(),
           {static_cast<float>(vp.width), static_cast<float>(vp.height)}, stats_);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderSystem::Viewport RenderSystem::ViewportOf(const Camera& camera, int width, int height) {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float x0 = std::clamp(camera.rect.x, 0.0f, 1.0f),
              y0 = std::clamp(camera.rect.y, 0.0f, 1.0f);
  const float x1 = std::clamp(camera.rect.x + camera.rect.z, 0.0f, 1.0f);
  const float y1 = std::clamp(camera.rect.y + camera.rect.w, 0.0f, 1.0f);
  // Both edges are rounded and the size taken from their difference, so adjoining cameras leave no
  // gap or overlap. Split at 0.5 on 101 pixels, the left one covers 0 to 51 and the right one 51
  // to 101. A rect wholly off the screen comes out with no size, and DrawCamera skips it.
  const int x = static_cast<int>(std::lround(x0 * W)), y = static_cast<int>(std::lround(y0 * H));
  return {x, y, static_cast<int>(std::lround(x1 * W)) - x,
          static_cast<int>(std::lround(y1 * H)) - y};
}

void RenderSystem::DrawCamera(const Camera& camera, bool overlay, const UIDrawList& ui) {
  const Viewport vp = ViewportOf(camera);
  if (vp.width <= 0 || vp.height <= 0) return;
  const Matrix4x4 view_projection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  const Frustum frustum(view_projection);

  std::vector<const DrawItem*> opaque, transparent, casters;
  const Vector3 eye = camera.transform().position();
  for (DrawItem& item : items_) {
    // Writes the chosen level into the shared item, replacing the previous camera's choice. It
    // comes before the casters are collected because DrawShadowCasters reads that level.
    item.SelectLod(eye, terrain_lod_distance_, far_land_lod_bias_);
    if (!camera.SeesLayer(item.layer)) continue;
    // Collected before the view test: an object behind or beside the camera can still throw its
    // shadow into the picture.
    if (item.cast_shadows && !overlay) casters.push_back(&item);
    if (!frustum.Sees(item.world_bounds)) continue;
    (IsTransparent(*item.material) ? transparent : opaque).push_back(&item);
  }
  // Runs before the frame target is bound, as the shadow pass draws into a map of its own and
  // changes the depth and culling state.
  const bool shadows_on = !overlay && RenderShadows(camera, casters);

  target_.BindForDrawing();
  glViewport(vp.x, vp.y, vp.width, vp.height);
  // The viewport does not limit glClear, so without the scissor a split-screen camera would wipe
  // its neighbour.
  glScissor(vp.x, vp.y, vp.width, vp.height);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  // An overlay keeps the colours beneath it and clears depth only, so that its objects are not
  // hidden by the base scene.
  const CameraClearFlags clear = overlay ? CameraClearFlags::kDepth : camera.clearFlags;
  if (clear == CameraClearFlags::kSolidColor) {
    const Color& c = camera.backgroundColor;
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (clear != CameraClearFlags::kNothing) {
    // Colour is left alone: with a skybox, DrawSky later covers the pixels that no opaque surface
    // took.
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  const bool fog = !overlay && !camera.orthographic;
  const WorldPalette& palette = engine_.palette();
  // The fog takes the background or horizon colour, so distant ground melts into what is behind
  // it. This must be filled in before the first UseLit of the camera.
  camera_look_ = {
      view_projection,
      camera.transform().position(),
      clear == CameraClearFlags::kSolidColor ? camera.backgroundColor : settings_.sky_horizon,
      fog ? settings_.fog_density : 0.0f,
      camera.farClipPlane,
      palette.set && palette.lamp_range > 0 && !overlay};
  ++camera_serial_;
  glActiveTexture(GL_TEXTURE1);
  // BuildLit ties uShadowMap to unit 1 and uTexture to unit 0. Unit 0 is made active again because
  // DrawItems binds its textures to whichever unit is active.
  glBindTexture(GL_TEXTURE_2D, shadows_on ? shadow_map_.texture() : 0);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  // Near first, so the depth test rejects hidden ground before it is shaded.
  const auto distance = [&](const DrawItem* d) {
    // Measured to the near side of the bounding sphere, so large pieces sort fairly: a chunk
    // centred 50 m away with radius 40 counts as 10 m. Inside the sphere the value is negative,
    // which sorts first.
    return (d->world_bounds.centre - eye).magnitude() - d->world_bounds.radius;
  };
  std::stable_sort(opaque.begin(), opaque.end(),
                   [&](const DrawItem* a, const DrawItem* b) { return distance(a) < distance(b); });
  DrawItems(opaque, shadows_on);
  // The sky after the opaque scene: it only fills what is left at the far plane.
  if (clear == CameraClearFlags::kSkybox) DrawSky(view_projection);

  if (!transparent.empty()) {
    // Blending depends on order, so these go far to near, judged by their centres.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](const DrawItem* a, const DrawItem* b) {
                       return (a->world_bounds.centre - eye).sqrMagnitude() >
                              (b->world_bounds.centre - eye).sqrMagnitude();
                     });
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawItems(transparent, shadows_on);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  // Dust and spray over everything solid and see-through; blob shadows where no map was drawn.
  if (const ParticleField* field = engine_.GetSystem<ParticleField>(); field && fog) {
    // The fog flag stands for a perspective base camera here: overlays and orthographic cameras
    // show no particles, while a camera with a fog density of 0 still does.
    ParticleView view;
    view.view_projection = view_projection;
    view.eye = eye;
    view.right = camera.transform().right();
    view.up = camera.transform().up();
    view.light =
        ParticleRenderer::PuffLight(settings_.toward_sun, Rgb(settings_.sun_color),
                                    Rgb(settings_.sky_ambient), Rgb(settings_.ground_ambient));
    view.fog_color = Rgb(clear == CameraClearFlags::kSolidColor ? camera.backgroundColor
                                                                : settings_.sky_horizon);
    view.fog_density = settings_.fog_density;
    view.fog_far = camera.farClipPlane;
    view.blobs = !shadows_on;
    if (camera_look_.lamp) {
      // With the lamp off these fields keep their defaults, and a range of 0 makes LampLight
      // return nothing.
      view.lamp_position = palette.lamp_position;
      view.lamp_direction = palette.lamp_direction.normalized();
      view.lamp_color = Rgb(palette.lamp_color);
      view.lamp_range = palette.lamp_range;
      view.lamp_cos_half = palette.lamp_cos_half;
    }
    particles_.Draw(*field, view, stats_);
  }
  // DrawItems leaves the winding at whatever its last item needed, so it is put back before the UI
  // is drawn.
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);

  if (ui.camera == &camera && ui_full_size_)
    ui_camera_ = &camera;  // drawn over the scaled-up scene, at full size
  else if (ui.camera == &camera)
    ui_.Draw(ui, view_projection, {static_cast<float>(vp.width), static_cast<float>(vp.height)},
             stats_);
  glDisable(GL_SCISSOR_TEST);
}

bool RenderSystem::BuildLit(unsigned features, std::string* error) {
  namespace src = shader_sources;
  // The modulo keeps the index inside the table; UseLit uses the same one to find the slot.
  LitProgram& lit = lit_[features % src::kLitVariants];
  lit.program = ShaderProgram::Build("lit", LitVertex(features),
                                     LitFragment(features, settings_.shadow_taps), error);
  if (!lit.program) return false;
  ShaderProgram& p = *lit.program;
  // Filled by position, so this order must match the fields of LitUniforms.
  lit.u = {p.Location("uModel"),      p.Location("uNormalMatrix"), p.Location("uBaseColor"),
           p.Location("uEmission"),   p.Location("uSmoothness"),   p.Location("uMetallic"),
           p.Location("uUvTransform")};
  // Setting a uniform acts on the program in use. Sampler units stay with the program, so once per
  // build is enough.
  p.Use();
  p.Set("uTexture", 0);
  p.Set("uShadowMap", 1);
  return true;
}

RenderSystem::LitProgram* RenderSystem::UseLit(unsigned features) {
  namespace src = shader_sources;
  LitProgram& lit = lit_[features % src::kLitVariants];
  if (!lit.program) {
    // A variant that failed is not tried again, so its error is logged once instead of for each
    // item in each frame.
    if (lit.failed) return nullptr;
    std::string error;
    if (!BuildLit(features, &error)) {
      lit.failed = true;
      Log::Error("Renderer: " + error);
      return nullptr;
    }
  }
  ShaderProgram& p = *lit.program;
  p.Use();
  // Uniforms keep their values in the program, so the block below runs once per program and
  // camera. Anything set there must stay constant for the whole camera pass; what differs between
  // items belongs in DrawItems.
  if (lit.camera == camera_serial_) return &lit;
  lit.camera = camera_serial_;
  const CameraLook& c = camera_look_;
  p.Set("uViewProj", c.view_projection);
  p.Set("uCameraPos", c.eye);
  p.Set("uFogColor", Rgb(c.fog_color));
  p.Set("uFogDensity", c.fog_density);
  p.Set("uFogFar", c.fog_far);
  p.Set("uShadowMatrix", shadow_map_.shadow_matrix());
  p.Set("uSunDir", settings_.toward_sun);
  p.Set("uSunColor", Rgb(settings_.sun_color));
  p.Set("uSkyAmbient", Rgb(settings_.sky_ambient));
  p.Set("uGroundAmbient", Rgb(settings_.ground_ambient));
  const WorldPalette& palette = engine_.palette();
  p.Set("uGrass", Rgb(palette.grass));
  p.Set("uDirt", Rgb(palette.dirt));
  p.Set("uRock", Rgb(palette.rock));
  p.Set("uExtra", Rgb(palette.extra));
  p.Set("uExtraShare", std::clamp(palette.extra_share, 0.0f, 1.0f));
  p.Set("uLampPos", palette.lamp_position);
  p.Set("uLampDir", palette.lamp_direction.normalized());
  p.Set("uLampColor", Rgb(palette.lamp_color));
  // A range of 0 reaches the shader as 0.001, so the uniform stays above zero.
  p.Set("uLampRange", std::max(palette.lamp_range, 0.001f));
  p.Set("uLampCos", palette.lamp_cos_half);
  // One texel as a share of the map. For a 2048 map and a shadow distance of 80 m, the offset
  // below is 2 x 80 / 2048 = 0.078 m.
  const float texel = 1.0f / static_cast<float>(shadow_map_.size());
  p.Set("uShadowTexel", Vector2{texel, texel});
  // Two texels of the map in metres: enough to lift grazing surfaces out of their own depth.
  p.Set("uShadowNormalOffset", 2.0f * settings_.shadow_distance * texel);
  return &lit;
}

void RenderSystem::DrawItems(const std::vector<const DrawItem*>& items, bool shadows_on) {
  namespace src = shader_sources;
  const GLuint white = textures_.White().id;
  const GpuMesh* bound = nullptr;
  // One past the largest feature set, so the first item cannot match it and has to fetch a
  // program, which also sets u.
  unsigned in_use = src::kLitVariants;  // none yet
  const LitUniforms* u = nullptr;
  for (const DrawItem* item : items) {
    const Material& m = *item->material;
    const float smoothness = Clamped(m, "_Smoothness"), metallic = Clamped(m, "_Metallic");
    unsigned features = 0;
    if (m.shader == "terrain")
      features |= src::kLitTerrain | (coarse_ground_ ? unsigned{src::kLitCoarseGround} : 0u);
    const TextureInfo tex = m.texture.empty() ? TextureInfo{} : Texture(m.texture);
    // Ground loses its texture when the quality level turns the grain off; other materials keep
    // theirs.
    if (tex && (ground_grain_ || !(features & src::kLitTerrain))) features |= src::kLitTextured;
    if (!IsUnlit(m)) {
      features |= src::kLitLit;
      // The three flags below are added only for lit materials, so an unlit one shares the same
      // few programs whatever the light or camera.
      if (shadows_on && item->receive_shadows) features |= src::kLitShadows;
      if (camera_look_.lamp) features |= src::kLitLamp;
      if (smoothness > 0 || metallic > 0) features |= src::kLitShiny;
    }
    if (features != in_use) {
      LitProgram* lit = UseLit(features);
      // The item is left out, but in_use and u still describe the last program that worked, so
      // later items with those features carry on.
      if (!lit) continue;
      in_use = features;
      u = &lit->u;
    }
    // A material without this property gets scale 1 and shift 0, which leaves its texture
    // coordinates unchanged.
    const Color st = m.HasProperty("_MainTex_ST") ? m.GetColor("_MainTex_ST") : Color{1, 1, 0, 0};
    glUniform4f(u->uv_transform, st.r, st.g, st.b, st.a);
    ShaderProgram::Set(u->model, item->model);
    // The inverse transpose keeps normals at right angles to stretched surfaces: a model scaled by
    // 2 along x has the x of its normals halved.
    ShaderProgram::Set(u->normal_matrix, item->model.inverse().transpose());
    ShaderProgram::Set(u->base_color, m.color());
    const Color emission =
        m.HasProperty("_EmissionColor") ? m.GetColor("_EmissionColor") : Color{0, 0, 0, 0};
    glUniform3f(u->emission, emission.r, emission.g, emission.b);
    glUniform1f(u->smoothness, smoothness);
    glUniform1f(u->metallic, metallic);
    // Untextured items bind plain white instead of leaving the previous item's picture in place.
    glBindTexture(GL_TEXTURE_2D, tex ? tex.id : white);
    // Meshes are wound clockwise seen from the front (left-handed axes); a mirrored model
    // turns that around.
    glFrontFace(item->mirrored ? GL_CCW : GL_CW);
    if (item->mesh != bound) {
      item->mesh->Bind();
      bound = item->mesh;
    }
    item->mesh->Draw(item->first, item->count);
    stats_.draw_calls += 1;
    // The count is capped at the indices left after first: with 90 in the mesh and first at 30, at
    // most 60 are counted, or 20 triangles.
    stats_.triangles +=
        static_cast<int>(std::min(item->count, item->mesh->index_count() - item->first) / 3);
  }
  glBindVertexArray(0);
}

TextureInfo RenderSystem::Texture(const std::string& name) {
  if (name.rfind("model:", 0) != 0) return textures_.Find(name);
  // A model's pictures are decoded from the bytes its file held, by the same decoder as every
  // other picture handed over at run time; the top bit keeps their keys apart from objects'.
  auto it = model_pictures_.find(name);
  if (it == model_pictures_.end()) {
    // Missing bytes are not remembered, so a picture whose model is loaded later is found on a
    // later call.
    const std::vector<uint8_t>* bytes = engine_.models().Image(name);
    if (!bytes) return {};
    std::string why;
    // The result is stored even when decoding fails, so a broken picture is decoded and reported
    // once and then treated as no texture.
    it = model_pictures_.emplace(name, PngImage::Decode(*bytes, &why)).first;
    if (!it->second) Log::Warning("Model picture " + name + " cannot be shown: " + why);
  }
  if (!it->second) return {};
  const uint64_t key = std::hash<std::string>{}(name) | (uint64_t{1} << 63);
  return textures_.FindPicture(key, *it->second);
}

void RenderSystem::ApplyPalette() {
  const WorldPalette& p = engine_.palette();
  if (!p.set) {
    // The palette has been withdrawn, so the look saved below comes back. Only these fields are
    // restored, which keeps other settings as they are now. A field added to the palette copy
    // further down needs its line here too.
    if (own_look_) {
      const RenderSettings& o = *own_look_;
      settings_.toward_sun = o.toward_sun;
      settings_.sun_color = o.sun_color;
      settings_.sky_zenith = o.sky_zenith;
      settings_.sky_horizon = o.sky_horizon;
      settings_.ground_haze = o.ground_haze;
      settings_.sky_ambient = o.sky_ambient;
      settings_.ground_ambient = o.ground_ambient;
      settings_.cloud_cover = o.cloud_cover;
      settings_.fog_density = o.fog_density;
      own_look_.reset();
    }
    return;
  }
  // Saved only when a palette first takes over; saving again on later frames would store the
  // palette's values as the original look.
  if (!own_look_) own_look_ = settings_;
  // Normalised because lighting, sky and the shadow height test all take it as a unit direction.
  settings_.toward_sun = p.toward_sun.normalized();
  settings_.sun_color = p.sun_color;
  settings_.sky_zenith = p.sky_zenith;
  settings_.sky_horizon = p.sky_horizon;
  settings_.ground_haze = p.ground_haze;
  settings_.sky_ambient = p.sky_ambient;
  settings_.ground_ambient = p.ground_ambient;
  settings_.cloud_cover = p.cloud_cover;
  // A scene drawn without fog (the tests' exact colours) keeps none.
  settings_.fog_density = own_look_->fog_density > 0 ? p.fog_density : 0;
}

bool RenderSystem::RenderShadows(const Camera& camera,
                                 const std::vector<const DrawItem*>& casters) {
  // With the sun at or below a height of 0.02, about one degree over the horizon, shadows would
  // stretch almost without end, so none are drawn. Returning false makes DrawCamera show blobs
  // under objects instead.
  if (!settings_.shadows || !shadows_allowed_ || casters.empty() || settings_.toward_sun.y <= 0.02f)
    return false;
  const float radius = settings_.shadow_distance * 0.5f;
  // The map covers a sphere ahead of the camera and not around it: a shadow distance of 80 gives
  // radius 40 centred 40 m forward, reaching from the eye to 80 m along the view.
  const Vector3 centre = camera.transform().position() + camera.transform().forward() * radius;
  if (!shadow_map_.Begin(centre, radius, settings_.toward_sun)) return false;
  DrawShadowCasters(casters);
  return true;
}

void RenderSystem::DrawShadowCasters(const std::vector<const DrawItem*>& casters) {
  // Culled by the light's view and not the camera's, since casters outside the picture matter as
  // long as the map can see them.
  const Frustum light(shadow_map_.light_view_projection());
  depth_->Use();
  depth_->Set("uViewProj", shadow_map_.light_view_projection());
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  // Both faces cast, so a single-sided ground or roof still shades what is under it; the
  // offset keeps lit surfaces from shadowing themselves.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  const GpuMesh* bound = nullptr;
  for (const DrawItem* item : casters) {
    if (!light.Sees(item->world_bounds)) continue;
    ShaderProgram::Set(depth_model_, item->model);
    if (item->mesh != bound) {
      item->mesh->Bind();
      bound = item->mesh;
    }
    // Ground casts at one level coarser than it is seen: the map's texels are larger than
    // the detail lost.
    if (item->chunk) {
      // Level 0 on screen casts with level 1, and the coarsest level stays where it is. The level
      // read here is the one DrawCamera selected for this camera.
      const int lod = std::min(item->lod + 1, TerrainChunk::kLods - 1);
      const TerrainChunk::Range& r = item->chunk->lods[static_cast<size_t>(lod)];
      item->mesh->Draw(r.first, r.count);
    } else {
      item->mesh->Draw(item->first, item->count);
    }
    stats_.draw_calls += 1;
    stats_.shadow_draw_calls += 1;
  }
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void RenderSystem::DrawSky(const Matrix4x4& view_projection) {
  sky_->Use();
  sky_->Set("uInvViewProj", view_projection.inverse());
  sky_->Set("uZenith", Rgb(settings_.sky_zenith));
  sky_->Set("uHorizon", Rgb(settings_.sky_horizon));
  sky_->Set("uGroundHaze", Rgb(settings_.ground_haze));
  sky_->Set("uSunDir", settings_.toward_sun);
  sky_->Set("uSunColor", Rgb(settings_.sun_color));
  // Clamped here because neither the settings nor the palette limits the value on its way in.
  sky_->Set("uCloudCover", std::clamp(settings_.cloud_cover, 0.0f, 1.0f));
  // At depth 1: drawn only where the depth buffer is still clear.
  glEnable(GL_DEPTH_TEST);
  // Equality has to pass: the cleared depth is 1 and so is the sky's, and GL_LESS would reject the
  // whole triangle.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(empty_vao_.get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  // Depth writes and culling go back on for the see-through items that DrawCamera draws next.
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  stats_.draw_calls += 1;
  stats_.triangles += 1;
}

}  // namespace rl
