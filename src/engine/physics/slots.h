#pragma once
// Index slots with a free list, for tables whose entries come and go.
#include <cstdint>
#include <vector>

namespace engine::physics {

// A free index of `items`, growing it by a default element when none is free.
template <class T>
std::uint32_t takeSlot(std::vector<std::uint32_t>& free, std::vector<T>& items) {
  if (!free.empty()) {
    std::uint32_t index = free.back();
    free.pop_back();
    return index;
  }
  items.emplace_back();
  return std::uint32_t(items.size() - 1);
}

}  // namespace engine::physics
