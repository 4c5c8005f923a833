/*
 * Turns a UI draw list into batches of textured triangles. Draw sets the GL state, gives each item
 * a Frame from its corners and picks a helper by widget kind; the helpers end in AddQuad, which
 * gathers vertices until the texture or text mode changes and Flush sends them. Items go out in
 * list order without a depth test, so later ones cover earlier ones. The batch fields and stats_
 * are shared by the helpers and mean something only inside Draw, after Init has succeeded.
 */
#include "platform/backend/sdl/ui_renderer.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "core/log.h"
#include "platform/backend/sdl/shader_sources.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_progress_bar.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_texture.h"

namespace rl {
namespace {

// The screen pixel a world point lands on, for a viewport of `viewport` pixels.
Vector2 ToPixels(const Matrix4x4& vp, Vector3 p, Vector2 viewport) {
  // A w of 0 is replaced by 1 to avoid dividing by it. In a viewport 1280 pixels wide, x / w = 0.5
  // lands at (0.25 + 0.5) * 1280 = 960.
  const Vector4 c = vp * Vector4{p.x, p.y, p.z, 1};
  const float w = c.w != 0 ? c.w : 1;
  return {(c.x / w * 0.5f + 0.5f) * viewport.x, (c.y / w * 0.5f + 0.5f) * viewport.y};
}

// The part of an item's alpha that comes from its panels: the fill of a bar is dimmed by the
// same panels as its track, whatever alpha its own fill colour has.
float PanelFactor(const UIDrawItem& item) {
  // An own alpha of 0.8 that arrives as 0.4 means the panels contribute 0.5. An own alpha of 0
  // leaves nothing to divide by, so the factor is 0.
  const float own = item.widget->color.a;
  return own > 0 ? item.color.a / own : 0.0f;
}

}  // namespace

bool UiRenderer::Init(TextureCache* textures, const std::filesystem::path& content_dir,
                      std::string* error) {
  textures_ = textures;
  program_ =
      ShaderProgram::Build("ui", shader_sources::kUiVertex, shader_sources::kUiFragment, error);
  if (!program_) return false;
  std::string font_error;
  font_ = FontAtlas::LoadDefault(content_dir, &font_error);
  // Init still succeeds here: font_ stays null, and AddLabel and Draw test it before use.
  if (!font_) Log::Warning("UI text will not draw: " + font_error);

  vao_.reset(GenVertexArray());
  vbo_.reset(GenBuffer());
  glBindVertexArray(vao_.get());
  // The buffer must be bound before the attribute pointers are set, because each
  // glVertexAttribPointer call records the buffer bound at that moment in the vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_.get());
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, color)));
  glBindVertexArray(0);
  return true;
}

void UiRenderer::Flush() {
  // Returning early lets AddQuad flush on any change, even the first of a Draw, without an empty
  // draw call.
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, batch_texture_);
  program_->Set("uTextMode", batch_text_ ? 1 : 0);
  // Replaces the buffer's whole store, so a batch may be larger than the last one and a draw still
  // in progress keeps its own data.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(UiVertex)),
               vertices_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  stats_->draw_calls += 1;
  stats_->triangles += static_cast<int>(vertices_.size() / 3);
  // AddQuad emits six vertices per quad: 12 vertices count as 4 triangles and 2 quads.
  stats_->ui_quads += static_cast<int>(vertices_.size() / 6);
  vertices_.clear();
}

void UiRenderer::AddQuad(GLuint texture, bool text, const Frame& f, float u0, float v0, float u1,
                         float v1, float s0, float t0, float s1, float t1, Color color) {
  // The flush comes before the fields change, since the queued vertices belong to the old texture
  // and mode.
  if (texture != batch_texture_ || text != batch_text_) {
    Flush();
    batch_texture_ = texture;
    batch_text_ = text;
  }
  const auto vertex = [&](float u, float v, float s, float t) {
    const Vector3 p = f.At(u, v);
    vertices_.push_back({{p.x, p.y, p.z}, {s, t}, {color.r, color.g, color.b, color.a}});
  };
  vertex(u0, v0, s0, t0);
  vertex(u0, v1, s0, t1);
  vertex(u1, v1, s1, t1);
  vertex(u0, v0, s0, t0);
  vertex(u1, v1, s1, t1);
  vertex(u1, v0, s1, t0);
}

void UiRenderer::AddImage(GLuint texture, const Frame& f, float u0, float v0, float u1, float v1,
                          Color color) {
  // Pictures are stored top row first, so the bottom edge samples t = 1.
  AddQuad(texture, false, f, u0, v0, u1, v1, 0, 1, 1, 0, color);
}

void UiRenderer::AddLabel(const UIDrawItem& item, const Frame& f, float pixels_per_unit) {
  const auto& label = static_cast<const UILabel&>(*item.widget);
  if (!font_ || label.text.empty() || pixels_per_unit <= 0) return;
  // Baked at the size it lands on screen, so text stays sharp at any window size.
  const TextLayout& layout =
      LabelLayout(&label, label.text,
                  FontAtlas::BakedSize(static_cast<float>(label.fontSize) * pixels_per_unit));
  // The layout is measured in baked pixels, the frame in UI units: at 1.5 pixels per unit, a block
  // 30 pixels high takes 20 units.
  const float to_units = 1.0f / pixels_per_unit;
  const float w = label.width, h = label.height;
  // Centres the block vertically. With h = 40 and a block of 20 units, top is 30, which leaves 10
  // units above and below.
  const float top = h * 0.5f + layout.height * to_units * 0.5f;
  // Every label has a thin outline in the opposite of its brightness (dark round light text),
  // so it reads on snow, sky and sand alike: the glyphs drawn four times a little off each
  // diagonal, under the text itself. Same texture, so the same draw call. Text smaller than
  // 12 pixels has none: there the outline would fill the letters' insides.
  const float font_px = static_cast<float>(label.fontSize) * pixels_per_unit;
  const float luma = 0.3f * item.color.r + 0.59f * item.color.g + 0.11f * item.color.b;
  const float shade = luma > 0.5f ? 0.0f : 1.0f;
  const Color outline{shade, shade, shade, item.color.a * 0.8f};
  // At least one pixel, so the outline does not vanish on small text; a 44 pixel font gets 2
  // pixels along each axis.
  const float off = std::max(1.0f, font_px / 22.0f) * to_units;
  const Vector2 all[] = {{-off, -off}, {off, -off}, {-off, off}, {off, off}, {0, 0}};
  // The unshifted entry stands last, so the text covers its outline and last(1) leaves the text
  // alone. It is also the only entry with d.x == 0, as off is above zero, and the loop picks the
  // colour by that.
  const std::span<const Vector2> offsets =
      font_px >= 12 ? std::span<const Vector2>(all) : std::span<const Vector2>(all).last(1);
  for (const Vector2 d : offsets) {
    const Color color = d.x == 0 ? item.color : outline;
    for (const GlyphQuad& g : layout.quads) {
      const float line = layout.line_widths[static_cast<size_t>(g.line)] * to_units;
      const float left = label.alignment == UITextAlignment::kLeft    ? 0.0f
                         : label.alignment == UITextAlignment::kRight ? w - line
                                                                      : (w - line) * 0.5f;
      // Glyph boxes are laid out y down from the block's top; the frame's v runs up.
      AddQuad(layout.texture, true, f, d.x + left + g.x0 * to_units, d.y + top - g.y1 * to_units,
              d.x + left + g.x1 * to_units, d.y + top - g.y0 * to_units, g.s0, g.t1, g.s1, g.t0,
              color);
    }
  }
}

const TextLayout& UiRenderer::LabelLayout(const UIWidget* label, const std::string& text,
                                          int baked_size) {
  // Creates an empty entry for a label seen for the first time. The returned reference stays valid
  // while other labels are added, because an unordered_map does not move its elements; entries are
  // erased only at the end of Draw.
  KeptLayout& kept = layouts_[label];
  kept.used = true;
  // The kept layout holds a texture id and glyph coordinates from the font, so a new font
  // generation makes it stale even for the same text. A layout without a texture is tried again at
  // each draw.
  if (kept.baked_size == baked_size && kept.font_generation == font_->generation() &&
      kept.text == text && kept.layout.texture != 0) {
    font_->Touch(baked_size);
    return kept.layout;
  }
  kept.layout = font_->Layout(text, static_cast<float>(baked_size));
  kept.text = text;
  kept.baked_size = baked_size;
  // Read after Layout has run, so a change of generation during that call is already included.
  kept.font_generation = font_->generation();
  stats_->text_layouts += 1;
  return kept.layout;
}

void UiRenderer::AddBar(const UIDrawItem& item, const Frame& f, float value, Color fill,
                        bool thumb) {
  const GLuint white = textures_->White().id;
  const float w = item.widget->width, h = item.widget->height;
  // Only NaN differs from itself, and it counts as 0 here; clamp would let it through. A value of
  // 1.7 becomes 1, so the fill stays within the track.
  const float v = std::clamp(value == value ? value : 0.0f, 0.0f, 1.0f);
  fill.a *= PanelFactor(item);
  AddImage(white, f, 0, 0, w, h, item.color);
  if (v > 0) AddImage(white, f, 0, 0, w * v, h, fill);
  if (thumb) {
    // Capped at half the bar's width so that half never exceeds w - half, which clamp requires. On
    // a bar of 200 by 20, half is 6, and at value 0 the knob spans 0 to 12 instead of hanging over
    // the left end.
    const float half = std::min(h * 0.3f, w * 0.5f);
    const float x = std::clamp(w * v, half, w - half);
    Color knob{1, 1, 1, item.color.a};
    AddImage(white, f, x - half, -h * 0.15f, x + half, h * 1.15f, knob);
  }
}

void UiRenderer::Draw(const UIDrawList& list, const Matrix4x4& view_projection, Vector2 viewport_px,
                      RenderStats& stats) {
  if (list.items.empty() || !program_) return;
  if (font_) font_->BeginFrame();
  stats_ = &stats;
  program_->Use();
  program_->Set("uViewProj", view_projection);
  program_->Set("uTexture", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_.get());
  // Flush uploads to the buffer bound here; binding the vertex array does not restore that
  // binding.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_.get());
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses a source factor of one so that the target's own alpha is not lowered: 0.5 drawn
  // over an opaque pixel gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  batch_texture_ = 0;
  batch_text_ = false;

  for (const UIDrawItem& item : list.items) {
    const UIWidget& widget = *item.widget;
    // Must come before the axes are computed, which divide by width and height.
    if (widget.width <= 0 || widget.height <= 0 || item.color.a <= 0) continue;
    Frame f;
    f.origin = item.corners[0];
    f.u_axis = (item.corners[3] - item.corners[0]) / widget.width;
    f.v_axis = (item.corners[1] - item.corners[0]) / widget.height;
    // Measured along the left edge: a widget 40 units high that covers 60 pixels gives 1.5 pixels
    // per unit.
    const float pixels_per_unit = (ToPixels(view_projection, item.corners[1], viewport_px) -
                                   ToPixels(view_projection, item.corners[0], viewport_px))
                                      .magnitude() /
                                  widget.height;
    switch (widget.kind()) {
      case UIWidgetKind::kSprite: {
        const auto& sprite = static_cast<const UISprite&>(widget);
        TextureInfo tex =
            sprite.spriteName.empty() ? TextureInfo{} : textures_->FindSprite(sprite.spriteName);
        // A sprite with no name or no file still shows its tint as a plain rectangle, whereas a
        // kTexture widget without a picture draws nothing.
        if (!tex) tex = textures_->White();
        AddImage(tex.id, f, 0, 0, widget.width, widget.height, item.color);
        break;
      }
      case UIWidgetKind::kTexture: {
        const auto& picture = static_cast<const UITexture&>(widget);
        // A picture held in memory takes precedence over the path.
        const TextureInfo tex =
            picture.image()
                ? textures_->FindPicture(picture.tracked_id().Packed(), *picture.image())
            : picture.imagePath.empty() ? TextureInfo{}
                                        : textures_->FindFile(picture.ResolvedImagePath());
        if (tex) AddImage(tex.id, f, 0, 0, widget.width, widget.height, item.color);
        break;
      }
      case UIWidgetKind::kLabel:
        AddLabel(item, f, pixels_per_unit);
        break;
      case UIWidgetKind::kProgressBar: {
        const auto& bar = static_cast<const UIProgressBar&>(widget);
        AddBar(item, f, bar.value, bar.fillColor, false);
        break;
      }
      case UIWidgetKind::kSlider: {
        const auto& slider = static_cast<const UISlider&>(widget);
        AddBar(item, f, slider.value, slider.fillColor, true);
        break;
      }
    }
  }
  // No texture change follows the last batch, so it is sent here, while the state and stats_ are
  // still set.
  Flush();
  // Layouts of labels gone from the list are dropped once they pile up (menus come and go).
  constexpr size_t kKeptLabels = 512;
  if (layouts_.size() > kKeptLabels)
    std::erase_if(layouts_, [](const auto& kv) { return !kv.second.used; });
  // Cleared after the erase, which reads these marks, so that the next Draw starts afresh.
  for (auto& [widget, kept] : layouts_) kept.used = false;
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  stats_ = nullptr;
}

}  // namespace rl
