#pragma once
// A small dense number per C++ type, so per-type tables (active lists, object registries,
// module lookups, per-runtime state) are vectors indexed by it rather than maps. The
// numbers are type information, the same for every runtime.
#include <cstddef>

namespace engine {

std::size_t nextTypeSlot();

template <class T>
std::size_t typeSlot() {
  static const std::size_t slot = nextTypeSlot();
  return slot;
}

}  // namespace engine
