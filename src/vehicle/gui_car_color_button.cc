#include "vehicle/gui_car_color_button.h"

namespace rl {

void GUICarColorButton::OnClick() {
  if (_ChangeCarColor.HasSubscribers()) _ChangeCarColor.Raise(colorIndex);
}

}  // namespace rl
