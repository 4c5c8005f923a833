#pragma once
// Turns the sanitizer's leak check off for programs this test starts, while it lives: an
// offscreen GL window leaves a few bytes of the GL driver (a module loaded at run time) unfreed
// at exit, and a sanitizer build's leak check would fail the run for that alone. Other
// ASAN_OPTIONS are kept, and the variable is put back as it was.

#include <cstdlib>
#include <string>

namespace rl {

class ScopedNoLeakCheck {
 public:
  ScopedNoLeakCheck() {
    const char* before = std::getenv("ASAN_OPTIONS");
    had_ = before != nullptr;
    if (had_) kept_ = before;
    ::setenv("ASAN_OPTIONS", (kept_.empty() ? "" : kept_ + ":").append("detect_leaks=0").c_str(),
             1);
  }
  ~ScopedNoLeakCheck() {
    had_ ? ::setenv("ASAN_OPTIONS", kept_.c_str(), 1) : ::unsetenv("ASAN_OPTIONS");
  }
  ScopedNoLeakCheck(const ScopedNoLeakCheck&) = delete;
  ScopedNoLeakCheck& operator=(const ScopedNoLeakCheck&) = delete;

 private:
  bool had_ = false;
  std::string kept_;
};

}  // namespace rl
