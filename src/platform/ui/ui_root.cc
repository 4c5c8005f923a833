/*
 * Derives the canvas from the window size and the manual size, with pixelsPerUnit as the one scale
 * behind both the canvas size and screen conversion. Nothing is cached, so a resize shows on the
 * next call.
 */
#include "platform/ui/ui_root.h"

#include <algorithm>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/layers.h"
#include "platform/ui/ui_camera.h"
#include "platform/ui/ui_system.h"

namespace rl {

// The smaller ratio wins so the whole reference box fits. A 1024 x 768 window with 1280 x 720
// gives min(0.8, 1.07) = 0.8, hence a canvas of 1280 x 960. Sizes are raised to at least 1 so that
// no division is by zero.
float UIRoot::pixelsPerUnit() const {
  const float w = static_cast<float>(std::max(Screen::width(), 1));
  const float h = static_cast<float>(std::max(Screen::height(), 1));
  const float mw = static_cast<float>(std::max(manualWidth, 1));
  const float mh = static_cast<float>(std::max(manualHeight, 1));
  return std::min(w / mw, h / mh);
}

Vector2 UIRoot::canvasSize() const {
  const float ppu = pixelsPerUnit();
  return {static_cast<float>(std::max(Screen::width(), 1)) / ppu,
          static_cast<float>(std::max(Screen::height(), 1)) / ppu};
}

UIRect UIRoot::canvasRect() const {
  const Vector2 s = canvasSize() * 0.5f;
  return {-s.x, -s.y, s.x, s.y};
}

// In that 1024 x 768 window the top right corner maps to (512 / 0.8, 384 / 0.8) = (640, 480).
Vector2 UIRoot::ScreenToCanvas(Vector2 screen) const {
  const float ppu = pixelsPerUnit();
  return {(screen.x - static_cast<float>(Screen::width()) * 0.5f) / ppu,
          (screen.y - static_cast<float>(Screen::height()) * 0.5f) / ppu};
}

UIRoot* UIRoot::Create(Engine& engine, std::string name) {
  const int ui = LayerMask::NameToLayer("UI");
  GameObject* root_object = engine.CreateGameObject(std::move(name));
  root_object->set_layer(ui);
  UIRoot* root = root_object->AddComponent<UIRoot>();
  // Made after the UIRoot is in place, so the camera has a root above it to find.
  GameObject* cam = engine.CreateGameObject("UI Camera", &root_object->transform());
  cam->set_layer(ui);
  cam->AddComponent<UICamera>();
  return root;
}

void UIRoot::Awake() {
  const int ui = LayerMask::NameToLayer("UI");
  if (ui >= 0 && gameObject()->layer() == 0) gameObject()->set_layer(ui);
}

void UIRoot::OnEnable() {
  if (Engine* e = gameObject()->engine()) UISystem::Ensure(*e).Register(this);
}

}  // namespace rl
