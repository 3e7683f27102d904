#pragma once
// Asks the cache for memory a loop will read a few turns later. The narrowphase and the
// contact set-up walk pairs and manifolds whose objects lie all over the heap: each one
// otherwise waits for its own loads. Touches nothing and changes no result.
#include <cstddef>

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace engine::physics {

// The cache lines of the object at `p` that `Lines` lists, each as an offset in lines.
template <std::size_t... Lines>
inline void prefetchLines(const void* p) {
  if (!p) return;
  const char* base = static_cast<const char*>(p);
  (__builtin_prefetch(base + Lines * 64), ...);
}

// A manifold's first point, and the line after its points that holds its bodies and count
// (about there: the type comes first; a hint need not be exact on every target).
inline void prefetchManifold(const btPersistentManifold* m) {
  constexpr std::size_t kCountLine = (16 + MANIFOLD_CACHE_SIZE * sizeof(btManifoldPoint)) / 64;
  prefetchLines<0, 1, 2, 3, kCountLine>(m);
}

}  // namespace engine::physics
