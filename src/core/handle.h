#pragma once
// Weak references that read as empty once their target is gone.
//
// Every scene object and component derives from Tracked. Construction takes a slot in one
// process-wide table (index + generation, as Box2D's ids do); destruction bumps the slot's
// generation, so every Handle to the old occupant then resolves to nullptr instead of
// dangling. Main thread only.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace rl {

struct TrackedId {
  uint32_t index = 0;  // 0 is never a live slot
  uint32_t generation = 0;
  friend bool operator==(TrackedId, TrackedId) = default;
  uint64_t Packed() const { return (uint64_t{generation} << 32) | index; }
  static TrackedId FromPacked(uint64_t v) {
    return {static_cast<uint32_t>(v & 0xffffffffu), static_cast<uint32_t>(v >> 32)};
  }
};

class Tracked {
 public:
  Tracked();
  // A copy is a different object with a slot of its own.
  Tracked(const Tracked&);
  Tracked& operator=(const Tracked&) { return *this; }
  virtual ~Tracked();

  TrackedId tracked_id() const { return id_; }
  // The live object in a slot, or nullptr.
  static inline Tracked* Resolve(TrackedId id);
  static int LiveCount();

 private:
  TrackedId id_;
};

namespace tracked_detail {

struct Slot {
  Tracked* object = nullptr;
  uint32_t generation = 1;
  uint32_t next_free = 0;
};

struct Table {
  std::vector<Slot> slots;  // slot 0, made with the first object, stays empty
  uint32_t free_head = 0;
  int live = 0;
};

// Constant-initialised, so it exists before any object with static storage is made and outlives
// them all; every handle resolve (several hundred a frame, inlined here) reads it without a guard.
extern constinit Table g_table;

}  // namespace tracked_detail

Tracked* Tracked::Resolve(TrackedId id) {
  const tracked_detail::Table& t = tracked_detail::g_table;
  if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
  const tracked_detail::Slot& slot = t.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Handle(T* target) {        // NOLINT(google-explicit-constructor)
    if (target) id_ = static_cast<const Tracked*>(target)->tracked_id();
  }
  template <class U>
  requires std::is_base_of_v<T, U> Handle(const Handle<U>& other)
      : Handle(other.get()) {}  // NOLINT

  T* get() const {
    Tracked* t = Tracked::Resolve(id_);
    return t ? static_cast<T*>(t) : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { id_ = {}; }
  TrackedId id() const { return id_; }
  // True when the handle was pointed at something, even if that is gone now.
  bool was_set() const { return id_.index != 0; }

 private:
  TrackedId id_;
};

}  // namespace rl
