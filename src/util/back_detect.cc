/*
 * Records the frame of each enabling, which Update checks through TakesBackKey before clicking the
 * button.
 */
#include "util/back_detect.h"

#include "garage/gui_button.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"

namespace rl {

void BackDetect::OnEnable() {
  shown_frame_ = Time::frameCount();
}

bool BackDetect::TakesBackKey() const {
  // Enabled in frame 10, it first answers in frame 11, as the comparison is strict.
  return enabled() && gameObject()->activeInHierarchy() && shown_frame_ < Time::frameCount();
}

void BackDetect::Update() {
  if (!Input::GetKeyDown(KeyCode::kEscape) || !TakesBackKey()) return;
  if (GUIButton* button = GetComponent<GUIButton>()) button->OnClick();
}

}  // namespace rl
