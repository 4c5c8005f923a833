/*
 * Picks a frame rate and inverts it to nanoseconds.
 */
#include "app/frame_pacer.h"

namespace rl {

std::chrono::nanoseconds FramePeriod(bool vsync, int refresh_hz, int frame_cap) {
  const int rate = vsync ? (refresh_hz > 0 ? refresh_hz : 60) : frame_cap;
  if (rate <= 0) return std::chrono::nanoseconds(0);
  // Integer division truncates: 60 gives 16,666,666 ns.
  return std::chrono::nanoseconds(1'000'000'000LL / rate);
}

}  // namespace rl
