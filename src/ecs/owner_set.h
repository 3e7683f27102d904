#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace ecs {

// The owners of one entity, without order. The first few live inline, so holding and
// letting go of an entity touches only the entity's own memory; more go to a list of
// their own.
class OwnerSet {
 public:
  uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // The slot holding `owner`, or null.
  const void** find(const void* owner) {
    uint32_t inlineCount = count_ < kInline ? count_ : kInline;
    for (uint32_t k = 0; k < inlineCount; ++k) {
      if (inline_[k] == owner) return &inline_[k];
    }
    return count_ > kInline ? findMore(owner) : nullptr;
  }
  bool contains(const void* owner) const { return const_cast<OwnerSet*>(this)->find(owner); }

  // `owner` must not be in the set yet.
  void insert(const void* owner) {
    if (count_ < kInline) {
      inline_[count_++] = owner;
    } else {
      insertMore(owner);
    }
  }

  // Removes the owner in `slot` (from find) by moving the last one into its place.
  void erase(const void** slot) {
    --count_;
    if (count_ < kInline) {
      *slot = inline_[count_];
      return;
    }
    *slot = more_->back();
    more_->pop_back();
  }

 private:
  static constexpr uint32_t kInline = 2;

  const void** findMore(const void* owner) {
    for (const void*& held : *more_) {
      if (held == owner) return &held;
    }
    return nullptr;
  }
  void insertMore(const void* owner) {
    if (!more_) more_ = std::make_unique<std::vector<const void*>>();
    more_->push_back(owner);
    ++count_;
  }

  uint32_t count_ = 0;
  const void* inline_[kInline] = {};
  std::unique_ptr<std::vector<const void*>> more_;  // owners past the inline ones
};

}  // namespace ecs
