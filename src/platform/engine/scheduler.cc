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
  entries_.push_back({Handle<Component>(target),
                      std::string(method),
                      {},
                      due,
                      period,
                      next_sequence_++,
                      next_id_++,
                      false});
}

void Scheduler::ScheduleCall(Component* target, std::string name, double due,
                             std::function<void()> fn) {
  entries_.push_back({Handle<Component>(target), std::move(name), std::move(fn), due, 0,
                      next_sequence_++, next_id_++, false});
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
  std::vector<uint64_t> ids;
  for (size_t i : due) ids.push_back(entries_[i].id);
  for (uint64_t id : ids) {
    // Looked up again each time: an earlier call may have cancelled this one or grown the list.
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end() || it->cancelled) continue;
    Component* c = it->target.get();
    if (!c) {
      it->cancelled = true;
      continue;
    }
    std::function<void()> fn = it->call;
    std::string method = it->method;
    if (it->period > 0) {
      it->due += it->period;
      it->sequence = next_sequence_++;
    } else {
      it->cancelled = true;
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
