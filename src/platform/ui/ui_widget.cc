/*
 * Works out the rectangle, tint and alpha a widget is drawn with, and can keep a box collider
 * matched to it. localRect turns pivot and size into local bounds, and both worldCorners and
 * ResizeCollider build on it, so corners and touch area agree. Only the collider handle is cached;
 * the rest is computed from the current fields on each call.
 */
#include "platform/ui/ui_widget.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/layers.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_panel.h"

namespace rl {

Vector2 PivotFraction(UIPivot pivot) {
  const int i = static_cast<int>(pivot);
  if (i < 0 || i > 8) return {0.5f, 0.5f};
  const int col = i % 3;  // 0 left, 1 centre, 2 right
  const int row = i / 3;  // 0 top, 1 middle, 2 bottom
  // Rows count downwards while y grows upwards: kBottomRight (8) gives col 2, row 2 and so (1, 0).
  return {col * 0.5f, 1.0f - row * 0.5f};
}

void UIWidget::set_alpha(float a) {
  // NaN is caught first because std::clamp would let it through.
  color.a = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
}

float UIWidget::finalAlpha() const {
  float a = color.a;
  // A disabled panel is skipped, not treated as hidden; two enabled panels at 0.5 turn an opaque
  // widget into 0.25.
  for (const Transform* t = &transform(); t; t = t->parent())
    for (const UIPanel* panel : t->gameObject()->GetComponents<UIPanel>())
      if (panel->enabled()) a *= panel->alpha;
  return std::clamp(a, 0.0f, 1.0f);
}

Color UIWidget::finalColor() const {
  Color c = color;
  c.a = finalAlpha();
  return c;
}

bool UIWidget::isVisible() const {
  return isActiveAndEnabled() && finalAlpha() > 0.0f;
}

UIRect UIWidget::localRect() const {
  const Vector2 f = PivotFraction(pivot);
  const float w = std::max(width, 0.0f);
  const float h = std::max(height, 0.0f);
  // A 200 x 60 widget with kTopLeft, fraction (0, 1), spans x 0..200 and y -60..0.
  return {-f.x * w, -f.y * h, (1 - f.x) * w, (1 - f.y) * h};
}

std::array<Vector3, 4> UIWidget::worldCorners() const {
  const UIRect r = localRect();
  const Transform& t = transform();
  return {t.TransformPoint({r.xMin, r.yMin, 0}), t.TransformPoint({r.xMin, r.yMax, 0}),
          t.TransformPoint({r.xMax, r.yMax, 0}), t.TransformPoint({r.xMax, r.yMin, 0})};
}

void UIWidget::Awake() {
  const int ui = LayerMask::NameToLayer("UI");
  // An object already on another layer keeps it.
  if (ui >= 0 && gameObject()->layer() == 0) gameObject()->set_layer(ui);
}

void UIWidget::Start() {
  if (autoResizeBoxCollider) ResizeCollider();
}

void UIWidget::LateUpdate() {
  if (autoResizeBoxCollider) ResizeCollider();
}

void UIWidget::ResizeCollider() {
  BoxCollider* box = box_.get();
  // A widget copied with its object still names the original's collider.
  if (!box || box->destroyed() || box->gameObject() != gameObject()) {
    box = GetComponent<BoxCollider>();
    if (!box) box = gameObject()->AddComponent<BoxCollider>();
    box_ = box;
  }
  const UIRect r = localRect();
  const Vector3 center{(r.xMin + r.xMax) * 0.5f, (r.yMin + r.yMax) * 0.5f, 0};
  const Vector3 size{r.xMax - r.xMin, r.yMax - r.yMin, 1};
  // Only real changes: the physics world rebuilds a shape whose numbers changed.
  if (!(box->center() == center)) box->set_center(center);
  if (!(box->size() == size)) box->set_size(size);
}

}  // namespace rl
