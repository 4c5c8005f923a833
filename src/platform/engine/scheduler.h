#pragma once
// Delayed invocation of components' registered methods on game time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/handle.h"

namespace rl {

class Component;

class Scheduler {
 public:
  // An unknown method is logged with class and method, and nothing is scheduled.
  void Schedule(Component* target, std::string_view method, double due, double period = 0);
  // An internal call (delayed destruction); cancelled with its target like the others.
  void ScheduleCall(Component* target, std::string name, double due, std::function<void()> fn);
  void Cancel(const Component* target);
  void Cancel(const Component* target, std::string_view method);
  bool IsPending(const Component* target, std::string_view method) const;
  // Runs every call due at now, in order of due time then scheduling; calls scheduled while
  // these run wait for the next frame, even if already due. A target that Destroy was called on
  // runs nothing more, though it is freed only at the frame's end.
  void RunDue(double now);
  size_t pending() const { return entries_.size(); }

 private:
  struct Entry {
    Handle<Component> target;
    std::string method;
    std::function<void()> call;  // empty: look the method up on the target's type
    double due = 0;
    double period = 0;
    uint64_t sequence = 0;  // scheduling order; a repeating call takes a new one each round
    bool cancelled = false;
  };
  std::vector<Entry> entries_;
  uint64_t next_sequence_ = 1;
};

}  // namespace rl
