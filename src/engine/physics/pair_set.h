#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics {

// The touching pairs of one step: open addressing over a power-of-two table, emptied in
// place each step, so that tracking a few thousand contacts allocates nothing.
class PairSet {
 public:
  struct Key {
    std::uint32_t a = 0, b = 0, child = 0;  // serials start at 1: a == 0 is an empty slot
    bool operator==(const Key&) const = default;
  };

  void clear() {
    if (used_) std::fill(slots_.begin(), slots_.end(), Key{});
    used_ = 0;
  }
  // False when it was there already.
  bool insert(const Key& k) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    std::size_t i = find(k);
    if (slots_[i].a) return false;
    slots_[i] = k;
    ++used_;
    return true;
  }
  bool contains(const Key& k) const { return !slots_.empty() && slots_[find(k)].a != 0; }

 private:
  std::size_t find(const Key& k) const {
    std::uint64_t h = (std::uint64_t(k.a) << 32 | k.b) * 0x9E3779B97F4A7C15ull ^ k.child;
    std::size_t mask = slots_.size() - 1, i = std::size_t(h >> 20) & mask;
    while (slots_[i].a && !(slots_[i] == k)) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<Key> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    used_ = 0;
    for (const Key& k : old)
      if (k.a) insert(k);
  }
  std::vector<Key> slots_;
  std::size_t used_ = 0;
};

}  // namespace engine::physics
