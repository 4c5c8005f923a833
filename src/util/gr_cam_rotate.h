#pragma once
// A slow turntable: every frame its object turns 0.3 degrees about its own up axis (18 degrees a
// second at 60 frames a second; the turn is per frame, so it follows the frame rate).

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GRCamRotate : public Behaviour {
 public:
  RL_COMPONENT(GRCamRotate)

  static constexpr float kDegreesPerFrame = 0.3f;

  void Update() override { transform().Rotate({0, kDegreesPerFrame, 0}); }

  static void Reflect(TypeBuilder<GRCamRotate>&) {}
};

}  // namespace rl
