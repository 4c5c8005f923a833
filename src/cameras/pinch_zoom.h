#pragma once
// Measures a two-finger pinch for a zooming camera (the garage's orbit reads touchWhell): each
// physics step with exactly two touches, touchWhell = previous finger distance - current
// finger distance in pixels (positive while pinching together). Any other finger count sets it
// to 0; a step in which either finger rests on the interface leaves it as it was, so a finger
// on a button never zooms.

#include "platform/engine/component.h"
#include "platform/engine/input.h"
#include "platform/engine/reflection.h"

namespace rl {

class PinchZoom : public Behaviour {
 public:
  RL_COMPONENT(PinchZoom)

  float touchWhell = 0;  // pixels per step, read by the orbit camera

  void FixedUpdate() override;
  // A touch counts when no interface control is under it.
  static bool isValidTouch(const Touch& touch);

  static void Reflect(TypeBuilder<PinchZoom>& t) { t.Field("touchWhell", &PinchZoom::touchWhell); }
};

}  // namespace rl
