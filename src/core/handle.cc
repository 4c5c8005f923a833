/*
 * Hands out slots of the shared table as tracked objects are built and takes them back as they
 * die, reusing the last freed slot first.
 */
#include "core/handle.h"

#include <cassert>
#include <vector>

namespace rl {

constinit tracked_detail::Table tracked_detail::g_table;

namespace {

using tracked_detail::Table;

Table& table() {
  return tracked_detail::g_table;
}

TrackedId Acquire(Tracked* object) {
  Table& t = table();
  // Slot 0 is kept out of use so that index 0 can also mark the end of the free list.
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
  tracked_detail::Slot& slot = t.slots[id_.index];
  assert(slot.object == this);
  slot.object = nullptr;
  // Once slot 3 goes from generation 1 to 2, a handle holding {3, 1} no longer matches.
  ++slot.generation;
  slot.next_free = t.free_head;
  t.free_head = id_.index;
  --t.live;
}

int Tracked::LiveCount() {
  return table().live;
}

}  // namespace rl
