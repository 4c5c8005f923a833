#pragma once
// The device's back key (Escape on a keyboard, a pad's B) taps the GUIButton on the same object,
// exactly as a finger would: its click runs after the button's usual delay. Scenes put it on the
// button that dismisses a popup (its Close or Cancel), so the back key answers the popup rather
// than the page under it; the garage's quit question (GUIExitSystem) leaves the key to any
// BackDetect that takes it. A button shown in the frame the key went down does not take that
// press: the press that opened a popup never also closes it.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class BackDetect : public Behaviour {
 public:
  RL_COMPONENT(BackDetect)

  void OnEnable() override;
  void Update() override;

  // Whether this one answers a back key pressed in this frame: enabled, shown, and shown
  // before this frame began.
  bool TakesBackKey() const;

  static void Reflect(TypeBuilder<BackDetect>&) {}

 private:
  std::int64_t shown_frame_ = 0;
};

}  // namespace rl
