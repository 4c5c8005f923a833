#pragma once
// Heap allocations of the whole program, for benchmarks that check a step allocates nothing.
// allocation_counter.cc replaces the global operator new / delete and the C allocator (malloc,
// calloc, realloc and the aligned forms, forwarded to glibc's own), so it must be compiled into
// the benchmark executable itself (a static library member that only defines operator new may
// never be linked in), and only one such executable per program.

#include <cstdio>

namespace rl {

// Allocations by C++ code so far: every operator new (array and scalar forms). Bullet's heap
// (platform/physics/bullet_allocator.h) takes its chunks with operator new, so a Bullet
// allocation its free lists cannot serve counts here too.
long AllocationCount();

// Every allocation of the process so far, on any thread and from any library: each malloc,
// calloc, realloc, memalign, posix_memalign and aligned_alloc (operator new and Bullet's
// allocator end in malloc, so they count here too, once).
long ProcessAllocationCount();

// Between StartAllocationSites and StopAllocationSites every allocation on any thread records
// its call stack; PrintAllocationSites writes the stacks seen, the most frequent first, as
// lines of "module+0xoffset" (addr2line -f -C -e module offset names them), at most `limit`
// of them. Start clears what an earlier window recorded.
void StartAllocationSites();
void StopAllocationSites();
void PrintAllocationSites(std::FILE* out, int limit);

}  // namespace rl
