#include "platform/physics/bullet_allocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define RL_BULLET_OWN_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RL_BULLET_OWN_HEAP 0
#endif
#endif
#ifndef RL_BULLET_OWN_HEAP
#define RL_BULLET_OWN_HEAP 1
#endif

namespace rl {
namespace {

// Each block starts with a header holding its size class (16 bytes keep Bullet's own
// alignment arithmetic working on the rest). Classes are powers of two from 32 bytes to
// 128 KiB, whole; anything larger is its own chunk.
constexpr std::size_t kHeader = 16;
constexpr int kClasses = 13;
constexpr std::size_t kSmallest = 32;
constexpr std::size_t kLargest = kSmallest << (kClasses - 1);
constexpr std::size_t kChunk = 256 * 1024;
constexpr std::uint32_t kBig = 0xffffffffu;

struct Range {
  std::uintptr_t begin, end;
};

class Heap {
 public:
  Heap() { ranges_.reserve(1024); }

  void* Allocate(std::size_t size) {
    const std::size_t total = size + kHeader;
    std::lock_guard<std::mutex> lock(mutex_);
    if (total > kLargest) {
      auto* block = static_cast<unsigned char*>(::operator new(total));
      Register(block, total);
      *reinterpret_cast<std::uint32_t*>(block) = kBig;
      return block + kHeader;
    }
    int c = 0;
    while ((kSmallest << c) < total) ++c;
    if (!free_[c]) Carve(c);
    unsigned char* block = free_[c];
    free_[c] = NextOf(block);
    *reinterpret_cast<std::uint32_t*>(block) = static_cast<std::uint32_t>(c);
    return block + kHeader;
  }

  void Free(void* p) {
    if (!p) return;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), at,
                               [](std::uintptr_t a, const Range& r) { return a < r.begin; });
    if (it == ranges_.begin() || at >= (it - 1)->end) {
      std::free(p);  // from Bullet's default allocator, before this heap took over
      return;
    }
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    const std::uint32_t c = *reinterpret_cast<std::uint32_t*>(block);
    if (c == kBig) {
      ranges_.erase(it - 1);
      ::operator delete(block);
      return;
    }
    NextOf(block) = free_[c];
    free_[c] = block;
  }

 private:
  // The free-list link sits after the header word, inside the block's unused header.
  static unsigned char*& NextOf(unsigned char* block) {
    return *reinterpret_cast<unsigned char**>(block + sizeof(void*));
  }

  void Carve(int c) {
    const std::size_t block_size = kSmallest << c;
    const std::size_t chunk_size = std::max(kChunk, block_size);
    auto* chunk = static_cast<unsigned char*>(::operator new(chunk_size));
    Register(chunk, chunk_size);
    for (std::size_t off = chunk_size; off >= block_size; off -= block_size) {
      unsigned char* block = chunk + off - block_size;
      NextOf(block) = free_[c];
      free_[c] = block;
    }
  }

  void Register(unsigned char* p, std::size_t size) {
    const Range r{reinterpret_cast<std::uintptr_t>(p), reinterpret_cast<std::uintptr_t>(p) + size};
    ranges_.insert(std::upper_bound(ranges_.begin(), ranges_.end(), r.begin,
                                    [](std::uintptr_t a, const Range& x) { return a < x.begin; }),
                   r);
  }

  std::mutex mutex_;
  std::array<unsigned char*, kClasses> free_{};
  std::vector<Range> ranges_;  // every chunk and big block, by address
};

// Never destroyed: Bullet objects in statics may be freed after every destructor here ran.
Heap& TheHeap() {
  static Heap* heap = new Heap;
  return *heap;
}

void* HeapAllocate(size_t size) {
  return TheHeap().Allocate(size);
}

void HeapFree(void* p) {
  TheHeap().Free(p);
}

}  // namespace

void BulletAllocator::Install() {
  if constexpr (RL_BULLET_OWN_HEAP) {
    static const bool installed = [] {
      TheHeap();
      btAlignedAllocSetCustom(&HeapAllocate, &HeapFree);
      return true;
    }();
    (void)installed;
  }
}

}  // namespace rl
