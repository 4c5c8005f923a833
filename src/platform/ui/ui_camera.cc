/*
 * Sets up the object's camera for the UI layer on Awake, registers with UISystem on enable, and
 * then has its orthographic size refreshed from the root's canvas in each layout pass.
 */
#include "platform/ui/ui_camera.h"

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/layers.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_system.h"

namespace rl {

Camera* UICamera::camera() const {
  if (Camera* cam = camera_.get(); cam && !cam->destroyed()) return cam;
  Camera* cam = GetComponent<Camera>();
  camera_ = cam;
  return cam;
}

UIRoot* UICamera::root() const {
  // The cached root counts only while it is still an ancestor, so reparenting triggers a new
  // lookup.
  if (UIRoot* r = root_.get(); r && !r->destroyed() && transform().IsChildOf(r->transform()))
    return r;
  if (UIRoot* r = gameObject()->GetComponentInParent<UIRoot>()) {
    root_ = r;
    return r;
  }
  // The scene-wide fallback is not cached, so a root placed above this object later takes over.
  root_ = nullptr;
  Engine* e = gameObject()->engine();
  return e ? e->FindObjectOfType<UIRoot>() : nullptr;
}

void UICamera::Awake() {
  const int ui = LayerMask::NameToLayer("UI");
  if (ui >= 0 && gameObject()->layer() == 0) gameObject()->set_layer(ui);
  Camera* cam = camera();
  if (!cam) {
    cam = gameObject()->AddComponent<Camera>();
    cam->depth = 10;
    cam->clearFlags = CameraClearFlags::kDepth;
    cam->nearClipPlane = 0.3f;
    cam->farClipPlane = 100;
    transform().set_localPosition({0, 0, -50});
  }
  cam->orthographic = true;
  // Without a "UI" layer the mask is empty and the camera draws nothing.
  cam->cullingMask = ui >= 0 ? (1u << ui) : 0u;
  UpdateProjection();
}

void UICamera::OnEnable() {
  if (Engine* e = gameObject()->engine()) UISystem::Ensure(*e).Register(this);
}

void UICamera::UpdateProjection() {
  Camera* cam = camera();
  const UIRoot* r = root();
  if (!cam || !r) return;
  // Orthographic size is half the view height in world units: a 720-unit canvas at root scale 1
  // gives 360.
  cam->orthographicSize = r->canvasSize().y * 0.5f * r->transform().lossyScale().y;
}

}  // namespace rl
