/*
 * Remembers the frame in which the button was enabled and answers Escape only in a later one,
 * calling ClickDelay directly to skip GUIButton's wait.
 */
#include "garage/gui_back_key.h"

#include "garage/gui_button.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"

namespace rl {

void GUIBackKey::OnEnable() {
  shown_frame_ = Time::frameCount();
}

void GUIBackKey::LateUpdate() {
  if (shown_frame_ >= Time::frameCount() || !Input::GetKeyDown(KeyCode::kEscape)) return;
  if (GUIButton* button = GetComponent<GUIButton>()) button->ClickDelay();
}

}  // namespace rl
