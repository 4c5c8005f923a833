/*
 * Raises the camera change event on a click, or on the camera action where isEditor() holds.
 */
#include "cameras/cam_select_button.h"

#include "platform/engine/application.h"
#include "platform/engine/input.h"

namespace rl {

void CamSelectButton::OnClick() {
  _ChangeCam.Raise();
}

void CamSelectButton::Update() {
  if (Application::isEditor() && Input::GetActionDown(InputAction::kCamera)) OnClick();
}

}  // namespace rl
