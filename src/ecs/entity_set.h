#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ecs/entity.h"

namespace ecs {

// A set of entities of one context that keeps insertion order, with O(1) insert, erase
// and lookup by the entity's dense id. Erasing leaves a hole that is compacted lazily.
class EntitySet {
 public:
  bool contains(const Entity& entity) const {
    uint32_t id = entity.id();
    return id < slots_.size() && slots_[id] >= 0;
  }

  bool insert(Entity& entity) {
    uint32_t id = entity.id();
    if (id >= slots_.size()) slots_.resize(id + 1 + slots_.size() / 2, -1);
    if (slots_[id] >= 0) return false;
    slots_[id] = static_cast<int32_t>(items_.size());
    items_.push_back(&entity);
    ++count_;
    return true;
  }

  bool erase(Entity& entity) {
    uint32_t id = entity.id();
    if (id >= slots_.size() || slots_[id] < 0) return false;
    items_[static_cast<size_t>(slots_[id])] = nullptr;
    slots_[id] = -1;
    --count_;
    if (count_ == 0) {
      items_.clear();
    } else if (items_.size() > 32 && count_ * 2 < items_.size()) {
      compact();
    }
    return true;
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // The members in insertion order, without holes.
  const std::vector<Entity*>& items() {
    if (items_.size() != count_) compact();
    return items_;
  }

  void clear() {
    if (count_ * 4 >= slots_.size()) {
      std::fill(slots_.begin(), slots_.end(), -1);  // dense: cheaper than one per member
    } else {
      for (Entity* entity : items_) {
        if (entity) slots_[entity->id()] = -1;
      }
    }
    items_.clear();
    count_ = 0;
  }

  // Visits each member in insertion order, then empties the set. The visit must not
  // change this set.
  template <class Visit>
  void drain(Visit&& visit) {
    for (Entity* entity : items_) {
      if (entity) visit(*entity);
    }
    clear();
  }

 private:
  void compact() {
    size_t out = 0;
    for (Entity* entity : items_) {
      if (!entity) continue;
      slots_[entity->id()] = static_cast<int32_t>(out);
      items_[out++] = entity;
    }
    items_.resize(out);
  }

  std::vector<Entity*> items_;
  std::vector<int32_t> slots_;
  size_t count_ = 0;
};

}  // namespace ecs
