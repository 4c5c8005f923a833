#include "app/quit_signals.h"

#include <atomic>

namespace rl {
namespace {

std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnQuitSignal(int sig) {
  // A second request while the first quit runs: the default action, at once.
  if (g_received.exchange(sig) != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

}  // namespace

QuitSignals::QuitSignals() {
  g_received.store(0);
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &old_term_);
  sigaction(SIGINT, &action, &old_int_);
}

QuitSignals::~QuitSignals() {
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGINT, &old_int_, nullptr);
}

int QuitSignals::Received() {
  return g_received.load();
}

}  // namespace rl
