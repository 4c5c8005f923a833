/*
 * Turns the frame's touches and mouse state into handler calls on UI objects, keeps cameras and
 * anchors laid out, and collects visible widgets for drawing. Press, Drag and Release share
 * fingers_, which maps a finger id to the object it went down on; the mouse uses the same map
 * under kMouseFinger. Layout runs ahead of routing so that hit tests use this frame's projection
 * and anchor positions. Release, Click and Tap look objects up again through a Handle after
 * calling out, because a handler may destroy them.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/layers.h"
#include "platform/engine/reflection.h"
#include "platform/physics/physics.h"
#include "platform/ui/physics_hit_tester.h"
#include "platform/ui/ui_anchor.h"
#include "platform/ui/ui_camera.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_touch_handler.h"
#include "platform/ui/ui_widget.h"

namespace rl {
namespace {

uint32_t UiMask() {
  const int ui = LayerMask::NameToLayer("UI");
  // With no "UI" layer the mask is 0 and selects nothing; layer 5, for example, would give 1 << 5
  // = 32.
  return ui >= 0 ? (1u << ui) : 0u;
}

// Calls f on every live, enabled and active component of object, over a snapshot: a handler
// may add, remove or destroy components (its own object's included).
template <class F>
void ForEachComponent(GameObject* object, F f) {
  std::vector<Handle<Component>> snapshot;
  snapshot.reserve(object->components().size());
  for (const auto& c : object->components()) snapshot.emplace_back(c.get());
  // Each handle is read only when its turn comes, since an earlier call may have destroyed or
  // disabled that component. One added during the walk is not in the snapshot and is not visited.
  for (const Handle<Component>& h : snapshot) {
    Component* c = h.get();
    if (c && !c->destroyed() && c->isActiveAndEnabled()) f(*c);
  }
}

// The cast goes sideways from Component to UITouchHandler, which works for classes deriving from
// both, as UIButton does. A null object is accepted, so callers can pass an empty handle's result
// directly.
template <class F>
void ForEachTouchHandler(GameObject* object, F f) {
  if (!object) return;
  ForEachComponent(object, [&](Component& c) {
    if (auto* h = dynamic_cast<UITouchHandler*>(&c)) f(*h);
  });
}

// Must choose components the way SendClick does, or the listener would hear of clicks nobody
// handles. A touch handler is judged by clickable() alone: UISlider answers false, so a lone
// slider does not count.
bool HasClickHandler(GameObject* object) {
  bool found = false;
  ForEachComponent(object, [&](Component& c) {
    const TypeInfo* type = c.type();
    if (const auto* h = dynamic_cast<UITouchHandler*>(&c)) {
      found = found || h->clickable();
    } else {
      found = found || (type && type->FindMethod("OnClick"));
    }
  });
  return found;
}

// A component gets its click by one route only: the virtual OnClick if it is a UITouchHandler,
// otherwise the registered method. This keeps a class that offers both from running twice.
void SendClick(GameObject* object) {
  ForEachComponent(object, [](Component& c) {
    if (auto* h = dynamic_cast<UITouchHandler*>(&c)) {
      h->OnClick();
    } else if (const TypeInfo* type = c.type()) {
      if (const MethodInfo* m = type->FindMethod("OnClick")) m->call(c);
    }
  });
}

template <class T>
void Prune(std::vector<Handle<T>>& list) {
  std::erase_if(list, [](const Handle<T>& h) { return !h.get() || h->destroyed(); });
}

// A component that is disabled and enabled again registers again; the check keeps it from being
// laid out or drawn twice.
template <class T>
void AddOnce(std::vector<Handle<T>>& list, T* item) {
  if (std::none_of(list.begin(), list.end(), [&](const Handle<T>& h) { return h == item; }))
    list.emplace_back(item);
}

}  // namespace

UISystem& UISystem::Ensure(Engine& engine) {
  if (UISystem* s = engine.GetSystem<UISystem>()) return *s;
  // Setup happens only on creation, so a hit tester replaced later survives further Ensure calls.
  UISystem* s = engine.AddSystem(std::make_unique<UISystem>(engine));
  s->set_hit_tester(std::make_unique<PhysicsHitTester>());
  // Touch areas are for ray casts only: they must never push, trip or carry a vehicle, nor
  // catch its wheel rays, wherever the UI root stands. A layer that touches nothing keeps its
  // static colliders out of the simulated world altogether (only ray casts see them).
  if (const int ui = LayerMask::NameToLayer("UI"); ui >= 0)
    for (int layer = 0; layer < 32; ++layer) Physics::IgnoreLayerCollision(ui, layer);
  return *s;
}

void UISystem::Register(UIRoot* root) {
  AddOnce(roots_, root);
}
void UISystem::Register(UICamera* camera) {
  AddOnce(cameras_, camera);
}
void UISystem::Register(UIAnchor* anchor) {
  AddOnce(anchors_, anchor);
}

const Camera* UISystem::uiCamera() const {
  const int ui = LayerMask::NameToLayer("UI");
  return ui >= 0 ? Camera::FindCameraForLayer(ui) : nullptr;
}

GameObject* UISystem::Pick(Vector2 screen) const {
  const Camera* cam = uiCamera();
  if (!cam || !hit_tester_) return nullptr;
  const Ray ray = cam->ScreenPointToRay(screen);
  // Near 0.3 and far 100 give a reach of 99.7; reversed planes give 0 rather than a negative
  // length.
  const float reach = std::max(cam->farClipPlane - cam->nearClipPlane, 0.0f);
  return hit_tester_->Raycast(ray, reach, UiMask());
}

void UISystem::UpdateLayout() {
  // Pruning comes first because the loops below dereference the handles without a null check.
  // Disabled components stay listed and are merely skipped.
  Prune(roots_);
  Prune(cameras_);
  Prune(anchors_);
  for (const Handle<UICamera>& c : cameras_)
    if (c->isActiveAndEnabled()) c->UpdateProjection();
  for (const Handle<UIAnchor>& a : anchors_)
    if (a->isActiveAndEnabled()) a->Reposition();
}

void UISystem::BeforeFixedSteps() {
  UpdateLayout();
  RouteTouches();
  if (engine_.application().platform == RuntimePlatform::kDesktop) RouteMouse();
}

void UISystem::AfterLateUpdate() {
  UpdateLayout();
}

void UISystem::BeforeSceneUnload() {
  // Presses on the outgoing scene's objects end without a click.
  fingers_.clear();
  hovered_.reset();
}

// Intersects the screen ray with the plane through the object that faces the camera, so a point
// exists even when the finger has left the touch area. With the camera facing +Z, a ray from (3,
// 2, -50) along +Z and an object at z = 10 give den = 1, t = 60 and the point (3, 2, 10).
Vector3 UISystem::PointOnPlaneOf(const GameObject& object, Vector2 screen) const {
  const Camera* cam = uiCamera();
  if (!cam) return object.transform().position();
  const Ray ray = cam->ScreenPointToRay(screen);
  const Vector3 normal = cam->transform().forward();
  const float den = Vector3::Dot(ray.direction, normal);
  // A ray parallel to the plane never crosses it, and the division would blow up.
  if (std::fabs(den) < 1e-6f) return ray.origin;
  const float t = Vector3::Dot(object.transform().position() - ray.origin, normal) / den;
  return ray.GetPoint(t);
}

void UISystem::Press(int finger, Vector2 screen) {
  // A finger that went down again without a lift we saw: its old press ends without a click.
  if (auto it = fingers_.find(finger); it != fingers_.end()) {
    if (GameObject* old = it->second.pressed.get()) {
      const Vector3 p = PointOnPlaneOf(*old, screen);
      ForEachTouchHandler(old, [&](UITouchHandler& h) { h.OnPress(false, p); });
    }
    fingers_.erase(it);
  }
  GameObject* hit = Pick(screen);
  // A miss is stored too, with an empty handle, so a finger that went down on nothing and slides
  // onto a button neither drags nor clicks it.
  fingers_[finger] = Finger{Handle<GameObject>(hit)};
  if (!hit) return;
  const Vector3 p = PointOnPlaneOf(*hit, screen);
  ForEachTouchHandler(hit, [&](UITouchHandler& h) { h.OnPress(true, p); });
}

void UISystem::Drag(int finger, Vector2 screen) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  GameObject* pressed = it->second.pressed.get();
  if (!pressed) return;
  const Vector3 p = PointOnPlaneOf(*pressed, screen);
  ForEachTouchHandler(pressed, [&](UITouchHandler& h) { h.OnDrag(p); });
}

void UISystem::Release(int finger, Vector2 screen) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  const Handle<GameObject> pressed_handle = it->second.pressed;
  // Erased before any handler runs, so a handler that leads to fingers_ being cleared cannot leave
  // this iterator dangling.
  fingers_.erase(it);
  GameObject* pressed = pressed_handle.get();
  if (!pressed) return;
  const Vector3 p = PointOnPlaneOf(*pressed, screen);
  ForEachTouchHandler(pressed, [&](UITouchHandler& h) { h.OnPress(false, p); });
  pressed = pressed_handle.get();  // the release handlers may have destroyed it
  if (!pressed || pressed->destroyed() || !pressed->activeInHierarchy()) return;
  // Picked after the release handlers, so the click depends on what lies under the finger once
  // they have run.
  if (Pick(screen) == pressed) Click(pressed);
}

void UISystem::Click(GameObject* object) {
  if (click_listener_ && HasClickHandler(object)) {
    // The listener is outside code and may destroy or hide the object, so it is checked again
    // before the click is sent.
    const Handle<GameObject> handle(object);
    click_listener_(*object);
    object = handle.get();
    if (!object || object->destroyed() || !object->activeInHierarchy()) return;
  }
  SendClick(object);
}

void UISystem::Tap(GameObject* object) {
  if (!object || object->destroyed() || !object->activeInHierarchy()) return;
  const Handle<GameObject> handle(object);
  // No ray is cast: handlers get the object's own position, and an object covered by another can
  // still be tapped.
  const Vector3 p = object->transform().position();
  ForEachTouchHandler(object, [&](UITouchHandler& h) { h.OnPress(true, p); });
  ForEachTouchHandler(handle.get(), [&](UITouchHandler& h) { h.OnPress(false, p); });
  object = handle.get();  // the press handlers may have destroyed it
  if (!object || object->destroyed() || !object->activeInHierarchy()) return;
  Click(object);
}

void UISystem::RouteTouches() {
  // The frame's touches stay as they are until the next frame begins, whatever handlers do.
  const std::vector<Touch>& touches = engine_.input().frame_touches();
  std::vector<int>& present = present_fingers_;
  present.clear();
  for (const Touch& t : touches) {
    present.push_back(t.fingerId);
    switch (t.phase) {
      case TouchPhase::kBegan:
        Press(t.fingerId, t.position);
        break;
      case TouchPhase::kMoved:
        Drag(t.fingerId, t.position);
        break;
      case TouchPhase::kEnded:
      case TouchPhase::kCanceled:
        Release(t.fingerId, t.position);
        break;
      // Nothing to send, but the finger was already noted as present, which keeps its press alive.
      case TouchPhase::kStationary:
        break;
    }
  }
  // Fingers that vanished without an end (a scene switch, a lost device) just let go.
  std::erase_if(fingers_, [&](const auto& entry) {
    // The mouse has its own id outside the touch list; without this exemption a held button's
    // press would be dropped on the next frame.
    return entry.first != kMouseFinger &&
           std::find(present.begin(), present.end(), entry.first) == present.end();
  });
}

void UISystem::RouteMouse() {
  const Input& in = engine_.input();
  const Vector2 m = in.mouse_position();
  // The first frame counts as a move, so an object already under the pointer gets its hover.
  const bool moved = !mouse_seen_ || m != last_mouse_;
  last_mouse_ = m;
  mouse_seen_ = true;
  if (in.mouse_down(0)) {
    Press(kMouseFinger, m);
  } else if (in.mouse(0) && moved) {
    Drag(kMouseFinger, m);
  }
  // Tested separately from the press above, so a button that goes down and up within one frame
  // still makes a click.
  if (in.mouse_up(0)) Release(kMouseFinger, m);
  // Hover is frozen while the button is held and refreshed on release, even if the mouse has not
  // moved.
  if (!in.mouse(0) && (moved || in.mouse_up(0))) Hover(m);
}

void UISystem::Hover(Vector2 screen) {
  GameObject* now = Pick(screen);
  GameObject* before = hovered_.get();
  if (now == before) return;
  // Stored before the handlers run, so hovered_ is already current while they do.
  hovered_ = Handle<GameObject>(now);
  ForEachTouchHandler(before, [](UITouchHandler& h) { h.OnHover(false); });
  ForEachTouchHandler(now, [](UITouchHandler& h) { h.OnHover(true); });
}

UIDrawList UISystem::BuildDrawList() const {
  UIDrawList list;
  list.camera = uiCamera();
  std::vector<std::pair<float, UIDrawItem>> keyed;
  for (const Handle<UIRoot>& root : roots_) {
    const UIRoot* r = root.get();
    // A root may have died since the last prune, and this const method cannot prune, so each
    // handle is checked here.
    if (!r || r->destroyed() || !r->isActiveAndEnabled()) continue;
    for (const UIWidget* w : r->gameObject()->GetComponentsInChildren<UIWidget>()) {
      if (!w->isVisible()) continue;
      UIDrawItem item{w, w->worldCorners(), w->finalColor()};
      const Vector3 centre = (item.corners[0] + item.corners[2]) * 0.5f;
      // Depth is measured along the view direction. From a camera at z = -50 facing +Z, a widget
      // at z = 0 has depth 50 and one at z = -5 has 45, so the second is drawn later, on top.
      // Without a camera, plain z gives the same order.
      const float depth = list.camera ? Vector3::Dot(centre - list.camera->transform().position(),
                                                     list.camera->transform().forward())
                                      : centre.z;
      keyed.emplace_back(depth, item);
    }
  }
  // The sort must be stable: widgets at equal depth keep the order they were collected in, which
  // an unstable sort could change.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  list.items.reserve(keyed.size());
  for (const auto& [depth, item] : keyed) list.items.push_back(item);
  return list;
}

}  // namespace rl
