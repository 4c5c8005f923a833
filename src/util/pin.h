#pragma once
// The trailer hitch of a vehicle, shown only where there is a trailer to pull: when it starts,
// PINGroup is hidden on a garage display model (its CarController in garageMode) and otherwise
// shown exactly in mission mode (GameDB::MissionMode: the mission maps and bonus levels). Sits
// on the vehicle's root, beside its CarController.

#include <vector>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class PIN : public Behaviour {
 public:
  RL_COMPONENT(PIN)

  std::vector<Handle<GameObject>> PINGroup;

  void Start() override;

  static void Reflect(TypeBuilder<PIN>& t) { t.Field("PINGroup", &PIN::PINGroup); }
};

}  // namespace rl
