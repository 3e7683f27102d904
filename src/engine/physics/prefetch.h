#pragma once
// Asks the cache for memory a loop will read a few turns later. The narrowphase and the
// contact set-up walk pairs and manifolds whose objects lie all over the heap: each one
// otherwise waits for its own loads. Touches nothing and changes no result.
#include <cstddef>

namespace engine::physics {

// The cache lines of [p, p + bytes) that `lines` lists, each as an offset in lines.
template <std::size_t... Lines>
inline void prefetchLines(const void* p) {
  if (!p) return;
  const char* base = static_cast<const char*>(p);
  (__builtin_prefetch(base + Lines * 64), ...);
}

}  // namespace engine::physics
