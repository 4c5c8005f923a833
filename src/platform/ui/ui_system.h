#pragma once
// The UI's frame work, as an engine system: layout, touch routing and the draw list.
//
// BeforeFixedSteps, every frame: UI cameras follow their roots' canvases, anchors move, then
// each touch (and, on the desktop, the left mouse button as one more finger) is hit-tested: a
// ray from the UI camera (Camera::FindCameraForLayer of "UI") through the point, at most the
// camera's far-plane distance long, against touch areas on the "UI" layer; the nearest wins.
//   - A finger going down on an object sends OnPress(true) to its UITouchHandler components.
//   - Moving sends OnDrag to the object it went down on.
//   - Lifting sends OnPress(false) there; if the finger is then over that same object, still
//     active, the object gets a click: UITouchHandler::OnClick (UIButton runs its onClick), or
//     for other components their registered method "OnClick". Down on one object and up on
//     another is no click; an area whose collider is disabled is not hit, so gets nothing.
//   - Components receive these only while enabled and active.
//   - Just before a click goes out to an object with a click handler, the click listener (if
//     set) hears of it: the one place for the button sound.
// AfterLateUpdate: layout again, so a renderer draws this frame's positions.
//
// Hit tests go through a UIHitTester: Ensure installs the physics one (colliders on the "UI"
// layer, which it also takes out of every collision), and set_hit_tester may replace it.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/engine_system.h"
#include "platform/ui/ui_hit_tester.h"

namespace rl {

class Camera;
class Engine;
class GameObject;
class UIAnchor;
class UICamera;
class UIRoot;
class UIWidget;

struct UIDrawItem {
  const UIWidget* widget = nullptr;  // kind() tells which subclass to read (text, sprite, ...)
  std::array<Vector3, 4> corners;    // world: bottom-left, top-left, top-right, bottom-right
  Color color;                       // the widget's colour, alpha times its panels'
};

// Visible widgets back to front: farthest from the camera first, then hierarchy order (a later
// sibling or a child over its parent). The camera is the one to project them with.
struct UIDrawList {
  const Camera* camera = nullptr;
  std::vector<UIDrawItem> items;
};

class UISystem : public EngineSystem {
 public:
  static constexpr int kMouseFinger = -1;

  explicit UISystem(Engine& engine) : engine_(engine) {}

  // The engine's UI system, added on first use (roots, cameras and anchors call it when they
  // are enabled). Safe to call from component callbacks.
  static UISystem& Ensure(Engine& engine);

  void set_hit_tester(std::unique_ptr<UIHitTester> tester) { hit_tester_ = std::move(tester); }
  UIHitTester* hit_tester() const { return hit_tester_.get(); }

  // The object under a screen point (pixels, bottom-left origin) through the UI camera.
  GameObject* Pick(Vector2 screen) const;
  // A tap on object without a finger, as a keyboard or pad press makes one: OnPress(true), then
  // OnPress(false), then the click, to its handlers just as a finger lifting over it sends them.
  void Tap(GameObject* object);
  // Told of every click about to be delivered, with the object clicked; nullptr for none.
  void set_click_listener(std::function<void(GameObject&)> listener) {
    click_listener_ = std::move(listener);
  }
  // The UI camera of this frame, or nullptr.
  const Camera* uiCamera() const;

  void UpdateLayout();
  UIDrawList BuildDrawList() const;

  void Register(UIRoot* root);
  void Register(UICamera* camera);
  void Register(UIAnchor* anchor);

  void BeforeFixedSteps() override;
  void AfterLateUpdate() override;
  void BeforeSceneUnload() override;

 private:
  struct Finger {
    Handle<GameObject> pressed;
  };
  void Press(int finger, Vector2 screen);
  void Drag(int finger, Vector2 screen);
  void Release(int finger, Vector2 screen);
  void RouteTouches();
  void RouteMouse();
  void Hover(Vector2 screen);
  Vector3 PointOnPlaneOf(const GameObject& object, Vector2 screen) const;
  void Click(GameObject* object);

  Engine& engine_;
  std::unique_ptr<UIHitTester> hit_tester_;
  std::function<void(GameObject&)> click_listener_;
  std::map<int, Finger> fingers_;
  std::vector<int> present_fingers_;  // RouteTouches' scratch list, kept to spare allocations
  Handle<GameObject> hovered_;
  Vector2 last_mouse_;
  bool mouse_seen_ = false;
  std::vector<Handle<UIRoot>> roots_;
  std::vector<Handle<UICamera>> cameras_;
  std::vector<Handle<UIAnchor>> anchors_;
};

}  // namespace rl
