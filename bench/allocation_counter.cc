/*
 * Counts heap allocations by standing in for the C allocator and for global operator new and
 * delete. A new expression goes through Counted to std::malloc, which resolves to the malloc
 * defined here, so it raises both counters by one, while a plain malloc raises only the process
 * counter. While g_recording is set, NoteProcess also sends each allocation to Record, which files
 * its call stack in g_sites. StartAllocationSites empties that table and opens the window,
 * StopAllocationSites closes it, and PrintAllocationSites then reads what is left in the table.
 */
#include "allocation_counter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// glibc's own allocator, under the names it exports for exactly this use.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<long> g_allocations{0};
std::atomic<long> g_process_allocations{0};

// Call stacks recorded while a sites window is open: a fixed table (the hook must not allocate),
// keyed by the stack's hash; a stack that finds the table full is counted as dropped.
constexpr int kFrames = 20;
constexpr int kSites = 4096;
// A key of 0 marks a free slot, and a count above 0 is what gets a slot printed.
struct Site {
  std::atomic<std::uint64_t> key{0};
  std::atomic<long> count{0};
  void* frames[kFrames];
  int depth = 0;
};
Site g_sites[kSites];
std::atomic<bool> g_recording{false};
std::atomic<long> g_dropped{0};
// backtrace may allocate, which re-enters malloc and Record on the same thread; this flag ends
// that recursion. Such nested allocations still raise the process counter.
thread_local bool t_in_hook = false;

void Record() {
  if (t_in_hook) return;
  t_in_hook = true;
  void* frames[kFrames + 2];
  // A full capture of 22 entries leaves depth 20, which is kFrames. A very short one can leave 0
  // or less, hence the clamps below before the value is used as a size.
  const int depth = backtrace(frames, kFrames + 2) - 2;  // without Record and the hook
  std::uint64_t key = 1469598103934665603ull;
  for (int i = 0; i < depth; ++i)
    key = (key ^ reinterpret_cast<std::uintptr_t>(frames[i + 2])) * 1099511628211ull;
  if (key == 0) key = 1;
  bool placed = false;
  // Linear probing from the key's home slot, wrapping at the end: home slot 4095 is followed by
  // slot 0.
  for (int probe = 0; probe < kSites && !placed; ++probe) {
    Site& s = g_sites[(key + static_cast<std::uint64_t>(probe)) % kSites];
    std::uint64_t expected = 0;
    if (s.key.load(std::memory_order_acquire) == key) {
      s.count.fetch_add(1, std::memory_order_relaxed);
      placed = true;
    } else if (s.key.compare_exchange_strong(expected, key | (1ull << 63))) {
      // Claimed: fill it in, then publish the key readers look for.
      std::memcpy(s.frames, frames + 2, sizeof(void*) * static_cast<size_t>(std::max(depth, 0)));
      s.depth = std::max(depth, 0);
      s.count.store(1, std::memory_order_relaxed);
      s.key.store(key, std::memory_order_release);
      placed = true;
    }
  }
  if (!placed) g_dropped.fetch_add(1, std::memory_order_relaxed);
  t_in_hook = false;
}

// Runs before the request is forwarded, so a failed allocation counts too, as does a realloc that
// resizes in place.
inline void NoteProcess() {
  g_process_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_recording.load(std::memory_order_relaxed)) Record();
}

void* Counted(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory here, so a zero size asks
  // for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  NoteProcess();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  NoteProcess();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  NoteProcess();
  return __libc_realloc(p, size);
}
// Frees are not counted: the totals only grow, and callers subtract two readings.
void free(void* p) {
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
  NoteProcess();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  NoteProcess();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  NoteProcess();
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

void* operator new(std::size_t size) {
  return Counted(size);
}
void* operator new[](std::size_t size) {
  return Counted(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace rl {

long AllocationCount() {
  return g_allocations.load(std::memory_order_relaxed);
}

long ProcessAllocationCount() {
  return g_process_allocations.load(std::memory_order_relaxed);
}

void StartAllocationSites() {
  void* warm[4];
  backtrace(warm, 4);  // the unwinder loads itself (and allocates) on its first use
  // Old frames and depth can stay, since claiming a slot overwrites them.
  for (Site& s : g_sites) {
    s.key.store(0, std::memory_order_relaxed);
    s.count.store(0, std::memory_order_relaxed);
  }
  g_dropped.store(0);
  g_recording.store(true);
}

void StopAllocationSites() {
  g_recording.store(false);
}

void PrintAllocationSites(std::FILE* out, int limit) {
  // Pointers are sorted because a Site holds atomics and cannot be moved.
  Site* order[kSites];
  int n = 0;
  for (Site& s : g_sites)
    if (s.count.load(std::memory_order_relaxed) > 0) order[n++] = &s;
  std::sort(order, order + n, [](const Site* a, const Site* b) { return a->count > b->count; });
  std::fprintf(out, "%d call stacks, %ld allocations not recorded\n", n, g_dropped.load());
  for (int i = 0; i < n && i < limit; ++i) {
    const Site& s = *order[i];
    std::fprintf(out, "%ld allocations:\n", s.count.load());
    for (int f = 0; f < s.depth; ++f) {
      Dl_info info{};
      if (dladdr(s.frames[f], &info) && info.dli_fname) {
        // A return address points after its call: one byte back names the calling line.
        const auto offset = reinterpret_cast<std::uintptr_t>(s.frames[f]) -
                            reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
        // For a module loaded at 0x1000, return address 0x1235 prints as +0x234.
        std::fprintf(out, "  %s+0x%lx\n", info.dli_fname, static_cast<unsigned long>(offset));
      } else {
        std::fprintf(out, "  %p\n", s.frames[f]);
      }
    }
  }
}

}  // namespace rl
