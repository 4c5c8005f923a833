/*
 * Puts up a notice and restarts its fade; the fade's end clears the text and hides the panel.
 */
#include "garage/native_message.h"

#include "platform/ui/tween_alpha.h"

namespace rl {

void NativeMessage::ShowMessage(const std::string& msj) {
  if (UILabel* label = msgLB.get()) label->text = msj;
  GameObject* panel = messagePanel.get();
  if (!panel) return;
  panel->SetActive(true);
  // Without a TweenAlpha nothing here starts a fade, so the panel stays up.
  if (TweenAlpha* fade = panel->GetComponent<TweenAlpha>()) {
    fade->ResetToBeginning();
    fade->PlayForward();
  }
}

void NativeMessage::OnEndTween() {
  if (UILabel* label = msgLB.get()) label->text.clear();
  if (GameObject* panel = messagePanel.get()) panel->SetActive(false);
}

}  // namespace rl
