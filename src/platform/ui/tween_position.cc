/*
 * Writes a blend of the two end points as the local position on each sample.
 */
#include "platform/ui/tween_position.h"

#include "platform/engine/transform.h"

namespace rl {

void TweenPosition::OnSample(float t) {
  transform().set_localPosition(Vector3::LerpUnclamped(from, to, t));
}

}  // namespace rl
