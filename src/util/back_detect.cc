/*
 * Polls Escape each frame and passes a press to the same object's GUIButton, if there is one.
 */
#include "util/back_detect.h"

#include "garage/gui_button.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"

namespace rl {

void BackDetect::Update() {
  if (!Input::GetKeyDown(KeyCode::kEscape)) return;
  if (GUIButton* button = gameObject()->GetComponent<GUIButton>()) button->OnClick();
}

}  // namespace rl
