/*
 * Converts points between screen pixels, the 0..1 viewport and the world, builds the view and
 * projection matrices, and picks cameras from the current engine's objects. Screen conversions
 * only add the offset and size of rect, then hand over to the viewport conversions, which apply
 * the lens and the camera's pose. The two directions undo each other, so a change to one needs the
 * matching change in the other. Sizes come from Screen on each call, so a new resolution takes
 * effect at once.
 */
#include "platform/engine/camera.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "platform/engine/engine.h"

namespace rl {

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView, "degrees")
      .Field("nearClipPlane", &Camera::nearClipPlane, "m")
      .Field("farClipPlane", &Camera::farClipPlane, "m")
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize, "m")
      .Field("cullingMask", &Camera::cullingMask)
      .Field("depth", &Camera::depth)
      .Field("renderType", &Camera::renderType)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("rect", &Camera::rect)
      .Field("cameraStack", &Camera::cameraStack);
}

std::vector<Camera*> Camera::allCameras() {
  Engine* e = Engine::Current();
  if (!e) return {};
  std::vector<Camera*> out;
  for (Camera* c : e->FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

// Visits every camera and keeps the first match, as the walk has no early exit. Without an engine
// the result is null.
Camera* Camera::main() {
  Engine* e = Engine::Current();
  Camera* found = nullptr;
  if (e)
    e->ForEachObjectOfType<Camera>([&](Camera* c) {
      if (!found && c->isActiveAndEnabled() && c->CompareTag("MainCamera")) found = c;
    });
  return found;
}

// The comparison is strict, so of two cameras at equal depth the one visited first wins. The layer
// must be 0 to 31, because SeesLayer shifts a 32-bit mask by it.
Camera* Camera::FindCameraForLayer(int layer) {
  Engine* e = Engine::Current();
  Camera* best = nullptr;
  if (e)
    e->ForEachObjectOfType<Camera>([&](Camera* c) {
      if (c->isActiveAndEnabled() && c->SeesLayer(layer) && (!best || c->depth > best->depth))
        best = c;
    });
  return best;
}

float Camera::pixelWidth() const {
  return static_cast<float>(Screen::width()) * rect.z;
}
float Camera::pixelHeight() const {
  return static_cast<float>(Screen::height()) * rect.w;
}
float Camera::aspect() const {
  const float h = pixelHeight();
  // A viewport without height counts as square, which avoids a division by zero.
  return h > 0 ? pixelWidth() / h : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
  if (orthographic) {
    // orthographicSize is half the height: a size of 5 at an aspect of 2 spans -10..10 across and
    // -5..5 up.
    const float h = orthographicSize;
    const float w = h * aspect();
    return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // Built with unit scale, so scaling the camera's object does not change the view; the point
  // conversions ignore scale too.
  return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::One()).inverse();
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const float nx = viewport.x * 2 - 1;
  const float ny = viewport.y * 2 - 1;
  Vector3 view;
  if (orthographic) {
    view = {nx * orthographicSize * aspect(), ny * orthographicSize, viewport.z};
  } else {
    // Half the view height at distance z is tan(fov / 2) * z: with 60 degrees and z = 10, the top
    // edge lies about 5.77 above the centre.
    const float tan_half = std::tan(fieldOfView * 0.5f * mathf::kDeg2Rad);
    view = {nx * tan_half * aspect() * viewport.z, ny * tan_half * viewport.z, viewport.z};
  }
  return transform().position() + transform().rotation() * view;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector3 view =
      Quaternion::Inverse(transform().rotation()) * (world - transform().position());
  if (orthographic) {
    return {(view.x / (orthographicSize * aspect()) + 1) * 0.5f,
            (view.y / orthographicSize + 1) * 0.5f, view.z};
  }
  const float tan_half = std::tan(fieldOfView * 0.5f * mathf::kDeg2Rad);
  // Keeps a point in the camera's own plane from dividing by zero. The returned z stays unclamped,
  // so a negative one still tells that the point is behind the camera.
  const float z = std::fabs(view.z) > 1e-6f ? view.z : 1e-6f;
  return {(view.x / (tan_half * aspect() * z) + 1) * 0.5f, (view.y / (tan_half * z) + 1) * 0.5f,
          view.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const float ox = rect.x * static_cast<float>(Screen::width());
  const float oy = rect.y * static_cast<float>(Screen::height());
  // For a rect with x 0.5 and width 0.5 on a 1280 pixel screen, pixel 960 gives (960 - 640) / 640
  // = 0.5, the middle of that viewport.
  return ViewportToWorldPoint(
      {(screen.x - ox) / pixelWidth(), (screen.y - oy) / pixelHeight(), screen.z});
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Vector3 v = WorldToViewportPoint(world);
  return {rect.x * static_cast<float>(Screen::width()) + v.x * pixelWidth(),
          rect.y * static_cast<float>(Screen::height()) + v.y * pixelHeight(), v.z};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
  const Vector3 near_point = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
  // Orthographic rays run parallel to forward; perspective rays fan out from the camera's position
  // through the near-plane point, which needs a near plane above 0.
  if (orthographic) return {near_point, transform().forward()};
  return {near_point, (near_point - transform().position()).normalized()};
}

int Screen::width() {
  Engine* e = Engine::Current();
  return e ? e->application().screen_width : 1280;
}

int Screen::height() {
  Engine* e = Engine::Current();
  return e ? e->application().screen_height : 720;
}

void Screen::SetResolution(int width, int height) {
  if (Engine* e = Engine::Current(); e && width > 0 && height > 0) {
    e->application().screen_width = width;
    e->application().screen_height = height;
  }
}

}  // namespace rl
