#include "cameras/cam_select_button.h"

namespace rl {

void CamSelectButton::OnClick() {
  if (_ChangeCam.HasSubscribers()) _ChangeCam.Raise();
}

}  // namespace rl
