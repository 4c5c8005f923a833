#pragma once
// The back key (Escape; a phone's back button and a pad's B arrive as Escape) presses the
// GUIButton on this object while it is shown: a page's Back, a popup's No. The key is read in
// LateUpdate, after every Update has seen it with the pages as they were, and only by a button
// that was already shown when the frame began, so one press never opens a popup and closes it,
// nor leaves a page and acts on the one it returns to. When several are shown (a board view open
// over the leaderboard panel) only the one nearest the camera takes the press: one press closes
// the top popup, not everything under it.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIBackKey : public Behaviour {
 public:
  RL_COMPONENT(GUIBackKey)

  void OnEnable() override;
  void LateUpdate() override;
  // Shown since before this frame began.
  bool TakesBackKey() const;

  static void Reflect(TypeBuilder<GUIBackKey>&) {}

 private:
  std::int64_t shown_frame_ = 0;
  std::int64_t taken_frame_ = -1;  // the frame whose press this one took
};

}  // namespace rl
