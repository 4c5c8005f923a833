#pragma once
// Draws the UI toolkit's draw list over the scene with the UI camera's view-projection:
// sprites as tinted images (a plain tinted rectangle when the sprite has no name), labels as
// text in DejaVu Sans, textures, progress bars and sliders as track plus fill. Colours carry
// the panels' alpha already; what is fully transparent is not in the list, so costs nothing.
// Quads that share a texture go out in one draw call. A label's text layout is kept from
// frame to frame and redone only when its text or its size on screen changes.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/matrix4x4.h"
#include "platform/backend/sdl/font_atlas.h"
#include "platform/backend/sdl/gl_handle.h"
#include "platform/backend/sdl/render_stats.h"
#include "platform/backend/sdl/shader_program.h"
#include "platform/backend/sdl/texture_cache.h"
#include "platform/ui/ui_system.h"

namespace rl {

class UiRenderer {
 public:
  // False with *error when the shaders do not build. A missing font is logged and labels
  // are then skipped; everything else still draws.
  bool Init(TextureCache* textures, const std::filesystem::path& content_dir, std::string* error);

  // Draws into the bound framebuffer's current viewport (viewport_px: its size in pixels).
  void Draw(const UIDrawList& list, const Matrix4x4& view_projection, Vector2 viewport_px,
            RenderStats& stats);

 private:
  struct UiVertex {
    float position[3];
    float uv[2];
    float color[4];
  };
  // A rectangle in the widget's own frame: u along its bottom edge, v up its left edge, both
  // in UI units from the bottom-left corner.
  struct Frame {
    Vector3 origin, u_axis, v_axis;  // world per UI unit
    Vector3 At(float u, float v) const { return origin + u_axis * u + v_axis * v; }
  };

  // Queues the frame-space rectangle (u0, v0)-(u1, v1) with texture coordinates (s0, t0) at
  // its first corner and (s1, t1) at the opposite one; a change of texture flushes first.
  void AddQuad(GLuint texture, bool text, const Frame& f, float u0, float v0, float u1, float v1,
               float s0, float t0, float s1, float t1, Color color);
  void AddImage(GLuint texture, const Frame& f, float u0, float v0, float u1, float v1,
                Color color);
  void AddLabel(const UIDrawItem& item, const Frame& f, float pixels_per_unit);
  // The label's layout at `baked_size`, laid out again only when something it depends on
  // changed since the last frame.
  const TextLayout& LabelLayout(const UIWidget* label, const std::string& text, int baked_size);
  void AddBar(const UIDrawItem& item, const Frame& f, float value, Color fill, bool thumb);
  void Flush();

  TextureCache* textures_ = nullptr;
  std::unique_ptr<FontAtlas> font_;
  std::unique_ptr<ShaderProgram> program_;
  GlVertexArray vao_;
  GlBuffer vbo_;
  std::vector<UiVertex> vertices_;
  GLuint batch_texture_ = 0;
  bool batch_text_ = false;
  RenderStats* stats_ = nullptr;  // set for the span of one Draw

  struct KeptLayout {
    std::string text;
    int baked_size = 0;
    int font_generation = 0;
    bool used = false;  // drawn in the current Draw
    TextLayout layout;
  };
  // By widget. A widget freed and another made at the same address still finds its own text
  // compared, so a stale entry is only ever reused for identical text at the same size.
  std::unordered_map<const UIWidget*, KeptLayout> layouts_;
};

}  // namespace rl
