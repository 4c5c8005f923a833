/*
 * Turns the change in distance between two fingers into a zoom amount.
 */
#include "cameras/pinch_zoom.h"

#include "platform/engine/engine.h"
#include "platform/ui/ui_system.h"

namespace rl {

bool PinchZoom::isValidTouch(const Touch& touch) {
  Engine* engine = Engine::Current();
  // Without an engine there is no interface to hit, so the touch counts.
  return !engine || UISystem::Ensure(*engine).Pick(touch.position) == nullptr;
}

void PinchZoom::FixedUpdate() {
  if (Input::touchCount() != 2) {
    touchWhell = 0;
    return;
  }
  const Touch a = Input::GetTouch(0);
  const Touch b = Input::GetTouch(1);
  if (!isValidTouch(a) || !isValidTouch(b)) return;
  const Vector2 previous_a = a.position - a.deltaPosition;
  const Vector2 previous_b = b.position - b.deltaPosition;
  // Fingers 200 pixels apart before and 180 now give 20.
  touchWhell = (previous_a - previous_b).magnitude() - (a.position - b.position).magnitude();
}

}  // namespace rl
