/*
 * Turns a tap on a swatch into a paint event carrying its palette index.
 */
#include "vehicle/gui_car_color_button.h"

namespace rl {

void GUICarColorButton::OnClick() {
  _ChangeCarColor.Raise(colorIndex);
}

}  // namespace rl
