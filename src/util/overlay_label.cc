/*
 * Builds a label object under the scene's UI root and derives both its position and its text
 * alignment from the one pivot value. The caller gets a raw pointer to a component that the scene
 * owns.
 */
#include "util/overlay_label.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/layers.h"
#include "platform/ui/ui_root.h"

namespace rl {

UILabel* AddOverlayLabel(Engine& engine, const std::string& name, UIPivot corner, Vector2 inset,
                         int font_size, float width) {
  UIRoot* root = engine.FindObjectOfType<UIRoot>();
  if (!root) return nullptr;
  GameObject* object = engine.CreateGameObject(name, &root->transform());
  // A negative result means there is no such layer, and the object then keeps the one it was
  // created with.
  if (const int ui = LayerMask::NameToLayer("UI"); ui >= 0) object->set_layer(ui);
  const Vector2 half = root->canvasSize() * 0.5f;
  // A fraction of 1 gives side 1, so half 640 and inset 20 put the label at 620; 0.5 gives side 0,
  // and the inset on that axis has no effect.
  const Vector2 side = PivotFraction(corner) * 2.0f - Vector2{1, 1};  // -1..1 per axis
  // In front of the scene's own widgets, which sit at z 0 to -30.
  object->transform().set_localPosition(
      {side.x * (half.x - inset.x), side.y * (half.y - inset.y), -40});
  UILabel* label = object->AddComponent<UILabel>();
  label->pivot = corner;
  label->fontSize = font_size;
  label->width = width;
  label->height = static_cast<float>(font_size + 12);
  label->alignment = side.x < 0   ? UITextAlignment::kLeft
                     : side.x > 0 ? UITextAlignment::kRight
                                  : UITextAlignment::kCenter;
  return label;
}

}  // namespace rl
