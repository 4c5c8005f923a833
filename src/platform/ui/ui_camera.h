#pragma once
// The camera that draws the "UI" layer and through which taps are hit-tested. On an object
// without a Camera it adds one set up for the UI: orthographic, culling only "UI", depth 10,
// clearing depth only, near 0.3 and far 100, placed 50 units in front of its root (local
// z = -50) looking along +Z. A Camera already on the object keeps its content settings except
// that it is made orthographic and limited to the "UI" layer. Every frame its orthographic size
// follows the root's canvas, so one UI unit maps to UIRoot::pixelsPerUnit() pixels.
//
// Camera::FindCameraForLayer(LayerMask::NameToLayer("UI")) finds it while it has the highest
// depth among the cameras that see "UI".

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class Camera;
class UIRoot;

class UICamera : public Component {
 public:
  RL_COMPONENT(UICamera)

  Camera* camera() const;
  // The UIRoot above this object, or else the first active one.
  UIRoot* root() const;
  // Orthographic size from the root's canvas and scale; called by UISystem each frame.
  void UpdateProjection();

  void Awake() override;
  void OnEnable() override;

  static void Reflect(TypeBuilder<UICamera>&) {}

 private:
  // Looked up once instead of every frame: the root while it stays above this object, the
  // camera while it lives.
  mutable Handle<UIRoot> root_;
  mutable Handle<Camera> camera_;
};

}  // namespace rl
