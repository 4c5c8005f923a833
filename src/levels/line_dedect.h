#pragma once
// What the start line, the finish line and the racecourse checkpoints share: an invisible trigger
// volume that fires once, the first time a collider of the player vehicle's layer enters it.
//
// `mask` names the vehicle's layer. Only its highest set bit counts, and the entering collider's
// object must be on exactly that layer (equality, not membership). A mask that is zero or has
// bit 31 set (negative as a signed 32-bit value) names no layer and the line never fires.
//
// Armed (`eventon` false) each time the object is enabled; the first qualifying entry sets
// `eventon` and calls Fire, so a vehicle of several colliders, a second pass or a stop inside the
// volume fires nothing more. Trigger callbacks come from the physics step on the main thread.
//
// The physics delivers entries to disabled components too, so a disabled line ignores them: that
// is how a racecourse keeps its finish line shut until the last checkpoint. An entry is reported
// once per stay, so a vehicle already inside when the line is enabled does not fire it; it has to
// leave and come back.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class Collider;

class LineDedect : public Behaviour {
 public:
  uint32_t mask = 0;     // layer mask: bit n = layer n; set in the scene
  bool eventon = false;  // fired since the last enable

  // Number of the highest set bit of mask read as a signed 32-bit value; -1 when that value is
  // zero or negative.
  static int layermask_to_layer(uint32_t mask);

  void OnEnable() override;
  void OnTriggerEnter(Collider& other) override;

 protected:
  // Raises the line's event (when it has subscribers) and writes its log line.
  virtual void Fire() = 0;

  template <class T>
  static void ReflectLine(TypeBuilder<T>& t) {
    t.template Field<uint32_t>("mask", &T::mask, "layer bits")
        .template Field<bool>("eventon", &T::eventon);
  }
};

}  // namespace rl
