#pragma once
// Pins its object to a side or corner of the visible canvas, pixelOffset UI units away
// (positive x right, positive y up), so edge controls stay at the edge on any aspect ratio.
// Only x and y are set, in the root's space; the object's depth (z) is kept. UISystem moves
// anchored objects every frame, before hit tests and before drawing.

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_widget.h"

namespace rl {

class UIAnchor : public Component {
 public:
  RL_COMPONENT(UIAnchor)

  UIPivot side = UIPivot::kCenter;
  Vector2 pixelOffset;  // UI units

  void Reposition();

  void OnEnable() override;

  static void Reflect(TypeBuilder<UIAnchor>& t) {
    t.Field("side", &UIAnchor::side).Field("pixelOffset", &UIAnchor::pixelOffset, "UI units");
  }
};

}  // namespace rl
