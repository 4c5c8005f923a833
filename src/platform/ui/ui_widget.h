#pragma once
// The base of everything the UI draws: a rectangle of width x height UI units (one unit is one
// pixel of the 1280x720 virtual canvas, see UIRoot) placed around its object's position by its
// pivot, tinted by color. The drawn alpha is color.a times the alpha of every UIPanel on the
// object and its ancestors.
//
// Subclasses register their fields with ReflectWidget first so every widget reads the same in
// scene files:  "color": [r, g, b, a], "width": 200, "height": 60, "pivot": 4 (UIPivot).

#include <array>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class BoxCollider;

// Where the object's position sits on the widget's rectangle (also a UIAnchor's side).
enum class UIPivot {
  kTopLeft = 0,
  kTop = 1,
  kTopRight = 2,
  kLeft = 3,
  kCenter = 4,
  kRight = 5,
  kBottomLeft = 6,
  kBottom = 7,
  kBottomRight = 8,
};

// The pivot as a fraction of the rectangle: (0, 0) bottom-left, (1, 1) top-right.
Vector2 PivotFraction(UIPivot pivot);

enum class UIWidgetKind { kSprite, kLabel, kTexture, kProgressBar, kSlider };

// A rectangle in its object's local space.
struct UIRect {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool Contains(Vector2 p) const {
    return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax;
  }
};

class UIWidget : public Component {
 public:
  Color color = Color::White();
  float width = 100;   // UI units, >= 0
  float height = 100;  // UI units, >= 0
  UIPivot pivot = UIPivot::kCenter;
  // Keeps a BoxCollider on this object (added if missing) covering the rectangle, one unit
  // deep, so the touch area follows the widget's size; checked at start and every LateUpdate.
  bool autoResizeBoxCollider = false;

  virtual UIWidgetKind kind() const = 0;

  float alpha() const { return color.a; }
  // Clamped to 0..1.
  void set_alpha(float a);
  // color.a times every UIPanel alpha from this object up to the root.
  float finalAlpha() const;
  // color with finalAlpha: what a renderer draws.
  Color finalColor() const;
  // Drawn: the object is active, the widget enabled and its final alpha above zero.
  bool isVisible() const;

  UIRect localRect() const;
  // The rectangle's corners in world space, bottom-left, top-left, top-right, bottom-right;
  // rotation and scale of the object and its parents apply.
  std::array<Vector3, 4> worldCorners() const;

  // Widgets live on the "UI" layer: a widget added to an object on "Default" moves it there.
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  // Sizes the box collider now (see autoResizeBoxCollider).
  void ResizeCollider();

 protected:
  template <class T>
  static void ReflectWidget(TypeBuilder<T>& t) {
    t.template Field<Color>("color", &T::color)
        .template Field<float>("width", &T::width, "UI units")
        .template Field<float>("height", &T::height, "UI units")
        .template Field<UIPivot>("pivot", &T::pivot)
        .template Field<bool>("autoResizeBoxCollider", &T::autoResizeBoxCollider);
  }

 private:
  // The collider ResizeCollider sized last: looked up once instead of every frame.
  Handle<BoxCollider> box_;
};

}  // namespace rl
