/*
 * Counts heap requests in one relaxed atomic, raised by the replaced operator new and by the hooks
 * given to Bullet, and passes the memory work on to malloc and free; frees subtract nothing, so
 * callers compare two readings.
 */
#include "allocation_counter.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

void* Counted(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be thrown as bad_alloc here, so a zero size asks for
  // one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* BulletAlloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}

void BulletFree(void* p) {
  std::free(p);
}

}  // namespace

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

void CountBulletAllocations() {
  btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
}

}  // namespace rl
