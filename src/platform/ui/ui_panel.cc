/*
 * Keeps alpha within 0..1, with NaN stored as 0 because clamp would pass it through.
 */
#include "platform/ui/ui_panel.h"

#include <algorithm>
#include <cmath>

namespace rl {

void UIPanel::set_alpha(float a) {
  alpha = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
}

}  // namespace rl
