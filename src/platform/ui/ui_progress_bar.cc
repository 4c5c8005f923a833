/*
 * Limits the fill fraction to 0..1, testing NaN first since clamp would return it.
 */
#include "platform/ui/ui_progress_bar.h"

#include <algorithm>
#include <cmath>

namespace rl {

void UIProgressBar::set_value(float v) {
  value = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace rl
