#pragma once
// The top of a UI hierarchy and its virtual canvas. Layouts are made for a reference box of
// manualWidth x manualHeight UI units (1280 x 720); the box is scaled to fit the window whole,
// and the canvas extends past it along the window's longer side, so on a 4:3 screen the canvas
// is taller than 720 and on a 21:9 one wider than 1280. Widgets that must hug an edge carry a
// UIAnchor. The root's local origin is the canvas centre; one UI unit is one world unit at the
// root's scale 1.
//
// The root sits wherever the scene puts it; keep it away from the playfield so the touch areas
// on the "UI" layer never meet the game's own ray casts or bodies.

#include <string>

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_widget.h"

namespace rl {

class Engine;

class UIRoot : public Component {
 public:
  RL_COMPONENT(UIRoot)

  int manualWidth = 1280;
  int manualHeight = 720;

  // Screen pixels per UI unit for the current window.
  float pixelsPerUnit() const;
  // The visible canvas in UI units (>= the reference box in both directions).
  Vector2 canvasSize() const;
  // The visible canvas in the root's local space, centred on its origin.
  UIRect canvasRect() const;
  // A screen point (pixels, bottom-left origin) in the root's local space (z = 0).
  Vector2 ScreenToCanvas(Vector2 screen) const;

  // Builds a root named `name` with a child "UI Camera" (UICamera and its Camera), both on the
  // "UI" layer: the set-up a scene file would describe, for UIs built in code.
  static UIRoot* Create(Engine& engine, std::string name = "UI Root");

  void Awake() override;
  void OnEnable() override;

  static void Reflect(TypeBuilder<UIRoot>& t) {
    t.Field("manualWidth", &UIRoot::manualWidth, "UI units")
        .Field("manualHeight", &UIRoot::manualHeight, "UI units");
  }
};

}  // namespace rl
