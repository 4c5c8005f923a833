#pragma once
// Heap allocations of the whole program, for benchmarks that check a step allocates nothing.
// allocation_counter.cc replaces the global operator new / delete, so it must be compiled into
// the benchmark executable itself (a static library member that only defines operator new may
// never be linked in), and only one such executable per program.

namespace rl {

// Allocations so far: every operator new (array and scalar forms) plus, once
// CountBulletAllocations() has run, every btAlignedAlloc.
long AllocationCount();

// Routes Bullet's aligned allocator through the counter. Call first thing in main, before any
// Bullet object exists (memory must be freed by the allocator that made it).
void CountBulletAllocations();

}  // namespace rl
