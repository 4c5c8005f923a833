#pragma once
// Touch notifications that UISystem sends to the components of the object whose touch area a
// finger hits. A component implements this alongside Component; a component without it still
// gets taps through a registered method named "OnClick".
//
// For one finger: OnPress(true) when it goes down on the object, OnDrag while it moves (even off
// the object), OnPress(false) when it lifts, then OnClick if it lifted over the same object.
// OnHover follows the desktop mouse while no button is held. Points are world positions on the
// UI plane under the finger.

#include "core/vector.h"

namespace rl {

class UITouchHandler {
 public:
  virtual void OnHover(bool /*over*/) {}
  virtual void OnPress(bool /*pressed*/, const Vector3& /*world_point*/) {}
  virtual void OnDrag(const Vector3& /*world_point*/) {}
  virtual void OnClick() {}
  // False for a control that is dragged rather than tapped (a slider): its taps make no button
  // sound (UISystem's click listener does not hear them).
  virtual bool clickable() const { return true; }

 protected:
  ~UITouchHandler() = default;
};

}  // namespace rl
