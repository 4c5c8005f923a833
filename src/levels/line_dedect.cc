/*
 * Filters trigger entries by layer and fires a line once per enable.
 */
#include "levels/line_dedect.h"

#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"

namespace rl {

int LineDedect::layermask_to_layer(uint32_t mask) {
  int32_t value = static_cast<int32_t>(mask);
  int layer = -1;
  // Mask 12 shifts through 6, 3 and 1 to 0, four steps up from -1, giving layer 3.
  while (value > 0) {
    ++layer;
    value >>= 1;
  }
  return layer;
}

void LineDedect::OnEnable() {
  eventon = false;
}

void LineDedect::OnTriggerEnter(Collider& other) {
  const GameObject* entering = other.gameObject();
  if (!entering || eventon || !isActiveAndEnabled() ||
      entering->layer() != layermask_to_layer(mask))
    return;
  // Set before Fire, so an entry arriving while Fire runs is ignored.
  eventon = true;
  Fire();
}

}  // namespace rl
