#pragma once
// The challenge page's progress text on its own UILabel, written once at Start:
// SceneLoader::MaxLevel + "/" + the highest open level ("250/12"). The highest open level comes
// from GameDB::instance (_GetMaxLevel_V2); without a database it is 1, the level that is always
// open.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIChallengeView : public Behaviour {
 public:
  RL_COMPONENT(GUIChallengeView)

  void Start() override;

  static void Reflect(TypeBuilder<GUIChallengeView>&) {}
};

}  // namespace rl
