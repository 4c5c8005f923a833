#pragma once
// How long a frame of a played run lasts at least. The simulation does not depend on it: the
// fixed physics step takes as many steps as the frame's real time asks for.

#include <chrono>

namespace rl {

// With vsync the buffer swap waits for the display; pacing to its refresh rate as well (60 Hz
// when unknown) keeps a driver that does not wait from racing. Without vsync, `frame_cap`
// frames a second at most; 0 (or less) is no cap, and a zero period means no wait.
std::chrono::nanoseconds FramePeriod(bool vsync, int refresh_hz, int frame_cap);

}  // namespace rl
