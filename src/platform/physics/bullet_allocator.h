#pragma once
// Bullet's heap, recycled. Contacts that come and go make Bullet allocate and free small
// blocks every few steps (collision algorithms, contact manifolds, broadphase tree nodes, pair
// caches); this allocator keeps freed blocks on per-size free lists, so once a level has seen
// its busiest moment a step takes nothing from the system heap. Blocks come from large chunks
// of operator new and are never handed back while the process runs.
//
// Installed behind btAlignedAllocSetCustom by the first physics world. Memory Bullet took from
// its default allocator before that (plain malloc) is recognised and freed with free. Safe from
// any thread. Sanitizer builds keep Bullet's own allocator, so use-after-free stays visible.

namespace rl {

class BulletAllocator {
 public:
  // Routes Bullet's allocations here; idempotent.
  static void Install();
};

}  // namespace rl
