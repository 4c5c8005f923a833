#pragma once
// SIGTERM and SIGINT ask the game to quit the way closing its window does: the frame loop ends,
// the quit handlers save, the window is remembered and the data folder's lock goes last. The
// handler only sets a flag that the frame loop reads. A second signal while the first quit is
// still under way ends the process at once (the default action), so a stuck shutdown can still
// be stopped from the terminal. Installed for the life of one run; the handlers before it come
// back when it ends. Before the window opens, so the window toolkit's own handlers stay out.

#include <csignal>

namespace rl {

class QuitSignals {
 public:
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The signal that asked to quit, or 0.
  static int Received();

 private:
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
};

}  // namespace rl
