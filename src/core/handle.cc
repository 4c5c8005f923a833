#include "core/handle.h"

#include <cassert>
#include <vector>

namespace rl {
namespace {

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
// them all, and every handle resolve (several hundred a frame) reads it without a guard check.
constinit Table g_table;

Table& table() {
  return g_table;
}

TrackedId Acquire(Tracked* object) {
  Table& t = table();
  if (t.slots.empty()) t.slots.emplace_back();
  uint32_t index = t.free_head;
  if (index != 0) {
    t.free_head = t.slots[index].next_free;
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].object = object;
  ++t.live;
  return {index, t.slots[index].generation};
}

}  // namespace

Tracked::Tracked() : id_(Acquire(this)) {}
Tracked::Tracked(const Tracked&) : id_(Acquire(this)) {}

Tracked::~Tracked() {
  Table& t = table();
  Slot& slot = t.slots[id_.index];
  assert(slot.object == this);
  slot.object = nullptr;
  ++slot.generation;
  slot.next_free = t.free_head;
  t.free_head = id_.index;
  --t.live;
}

Tracked* Tracked::Resolve(TrackedId id) {
  const Table& t = table();
  if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

int Tracked::LiveCount() {
  return table().live;
}

}  // namespace rl
