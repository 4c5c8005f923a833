#pragma once
// The back key (Escape; a phone's back button and a pad's B arrive as Escape) presses the
// GUIButton on this object while it is shown: a page's Back, a popup's No. The key is read in
// LateUpdate, after every Update has seen it with the pages as they were, and only by a button
// that was already shown when the frame began, so one press never opens a popup and closes it,
// nor leaves a page and acts on the one it returns to.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIBackKey : public Behaviour {
 public:
  RL_COMPONENT(GUIBackKey)

  void OnEnable() override;
  void LateUpdate() override;

  static void Reflect(TypeBuilder<GUIBackKey>&) {}

 private:
  std::int64_t shown_frame_ = 0;
};

}  // namespace rl
