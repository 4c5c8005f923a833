#include "platform/engine/scheduler.h"

#include <algorithm>

#include "core/log.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

void Scheduler::Schedule(Component* target, std::string_view method, double due, double period) {
  if (!target) return;
  const TypeInfo* type = target->type();
  if (!type || !type->FindMethod(method)) {
    Log::Error("Invoke: " + std::string(target->TypeName()) + " has no method '" +
               std::string(method) + "'");
    return;
  }
  entries_.push_back(
      {Handle<Component>(target), std::string(method), {}, due, period, next_sequence_++, false});
}

void Scheduler::ScheduleCall(Component* target, std::string name, double due,
                             std::function<void()> fn) {
  entries_.push_back(
      {Handle<Component>(target), std::move(name), std::move(fn), due, 0, next_sequence_++, false});
}

void Scheduler::Cancel(const Component* target) {
  for (auto& e : entries_)
    if (e.target.get() == target) e.cancelled = true;
}

void Scheduler::Cancel(const Component* target, std::string_view method) {
  for (auto& e : entries_)
    if (e.target.get() == target && e.method == method) e.cancelled = true;
}

bool Scheduler::IsPending(const Component* target, std::string_view method) const {
  if (!target || target->destroyed()) return false;
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return !e.cancelled && e.target.get() == target && e.method == method;
  });
}

void Scheduler::RunDue(double now) {
  // Everything scheduled from here on carries a later sequence number and waits a frame.
  const uint64_t horizon = next_sequence_;
  std::vector<size_t> due;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!e.cancelled && e.sequence < horizon && e.due <= now) due.push_back(i);
  }
  std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
    const Entry& x = entries_[a];
    const Entry& y = entries_[b];
    return x.due != y.due ? x.due < y.due : x.sequence < y.sequence;
  });
  // Entries are only appended (never removed) until the sweep at the end, so an index stays
  // valid while calls run; the entry itself is re-read each time, since an earlier call may
  // have cancelled it or grown the list.
  for (size_t i : due) {
    Entry& e = entries_[i];  // not touched after the call, which may grow the list
    if (e.cancelled) continue;
    Component* c = e.target.get();
    // A component being destroyed this frame is still allocated, but its calls ended with Destroy.
    if (!c || c->destroyed()) {
      e.cancelled = true;
      continue;
    }
    std::function<void()> fn = e.call;
    std::string method = e.method;
    if (e.period > 0) {
      e.due += e.period;
      e.sequence = next_sequence_++;
    } else {
      e.cancelled = true;
    }
    if (fn) {
      fn();
    } else if (const MethodInfo* m = c->type() ? c->type()->FindMethod(method) : nullptr) {
      m->call(*c);
    }
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return e.cancelled || !e.target; }),
                 entries_.end());
}

}  // namespace rl
