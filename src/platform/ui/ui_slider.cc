/*
 * Maps a finger's world point to a fraction of the widget's width and passes it to set_value, the
 * one place that clamps, stores and notifies.
 */
#include "platform/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/transform.h"

namespace rl {

void UISlider::set_value(float v) {
  const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  // Compared after clamping, so dragging on past an end does not notify again.
  if (clamped == value) return;
  value = clamped;
  onChange.Invoke(value);
}

void UISlider::OnPress(bool pressed, const Vector3& world_point) {
  if (pressed) SetFromWorldPoint(world_point);
}

void UISlider::OnDrag(const Vector3& world_point) {
  SetFromWorldPoint(world_point);
}

void UISlider::SetFromWorldPoint(const Vector3& world_point) {
  const UIRect r = localRect();
  const float span = r.xMax - r.xMin;
  if (span <= 0) return;
  const Vector3 local = transform().InverseTransformPoint(world_point);
  // With a rectangle from -100 to 100, local x = 50 gives 150 / 200 = 0.75.
  set_value((local.x - r.xMin) / span);
}

}  // namespace rl
