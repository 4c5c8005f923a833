#pragma once
// Marks every mesh below its object (itself included, inactive ones too) static when the object
// is created and asks the renderer to build its static batches again, so a prop group made at
// run time costs a few draw calls as a scene's own props do. Batched meshes are not expected to
// move afterwards.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class BatchingUtility : public Behaviour {
 public:
  RL_COMPONENT(BatchingUtility)

  void Awake() override;

  static void Reflect(TypeBuilder<BatchingUtility>&) {}
};

}  // namespace rl
