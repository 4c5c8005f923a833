/*
 * Delays each tap's callbacks by invoking ClickDelay through its reflected name.
 */
#include "garage/gui_button.h"

namespace rl {

void GUIButton::OnClick() {
  Invoke("ClickDelay", kClickDelay);
}

void GUIButton::ClickDelay() {
  for (const MethodBinding& callback : onClick) callback.Invoke();
}

}  // namespace rl
