/*
 * Turns a side of the canvas into a position in the root's space and from there into a world
 * position. It runs once on enable, then in UISystem's layout passes.
 */
#include "platform/ui/ui_anchor.h"

#include "platform/engine/engine.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_system.h"

namespace rl {

void UIAnchor::Reposition() {
  const UIRoot* root = gameObject()->GetComponentInParent<UIRoot>();
  // On the root's own object it would move the very canvas it is measured against.
  if (!root || root->gameObject() == gameObject()) return;
  const UIRect canvas = root->canvasRect();
  const Vector2 f = PivotFraction(side);
  const Transform& rt = root->transform();
  const float z = rt.InverseTransformPoint(transform().position()).z;
  const Vector3 local{canvas.xMin + f.x * (canvas.xMax - canvas.xMin) + pixelOffset.x,
                      canvas.yMin + f.y * (canvas.yMax - canvas.yMin) + pixelOffset.y, z};
  transform().set_position(rt.TransformPoint(local));
}

void UIAnchor::OnEnable() {
  if (Engine* e = gameObject()->engine()) UISystem::Ensure(*e).Register(this);
  Reposition();
}

}  // namespace rl
