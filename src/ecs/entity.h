#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ecs/component.h"
#include "ecs/owner_set.h"

namespace ecs {

class ContextBase;

// An entity: a creation index, an enabled flag, a strict set of owners and one slot per
// component index. Entity objects belong to their context and are reused after release.
class Entity {
 public:
  virtual ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  int creationIndex() const { return creationIndex_; }
  bool isEnabled() const { return enabled_; }
  // Dense number of this entity object within its context; stable for the context's life.
  uint32_t id() const { return id_; }
  ContextBase& context() const { return *context_; }
  int totalComponents() const { return static_cast<int>(componentCount_); }

  bool hasComponent(int index) const {
    return static_cast<uint32_t>(index) < componentCount_ && slot(index) != nullptr;
  }
  bool hasComponents(const std::vector<int>& indices) const;
  bool hasAnyComponent(const std::vector<int>& indices) const;

  IComponent& getComponent(int index) const {  // throws when absent
    if (!hasComponent(index)) throwMissing(index);
    return *slot(index);
  }
  template <class T>
  T& get(int index) const {
    return static_cast<T&>(getComponent(index));
  }
  std::vector<IComponent*> getComponents() const;  // in index order
  std::vector<int> getComponentIndices() const;

  // A component from the index's pool, or a fresh one; the caller owns it until it hands it
  // to addComponent or replaceComponent. Inline, so it is defined in context.h, which
  // every user of entities includes (the compiler names a file that does not).
  inline std::unique_ptr<IComponent> createComponent(int index);
  template <class T>
  std::unique_ptr<T> createComponent(int index) {
    return std::unique_ptr<T>(static_cast<T*>(createComponent(index).release()));
  }

  // The entity owns `component` from here on. A refused add (the entity already has one,
  // or it is destroyed) puts `component` back in the pool and throws.
  void addComponent(int index, std::unique_ptr<IComponent> component);
  // A flag: a pooled instance, or the context's shared one (which no entity owns).
  void addFlag(int index);
  // Adds when absent; otherwise swaps in `owned` and pools the old one.
  void replaceComponent(int index, std::unique_ptr<IComponent> owned);
  void removeComponent(int index);
  void removeAllComponents();

  // Removes every component, disables the entity and hands it back to the context once no
  // owner holds it.
  void destroy();

  void retain(const void* owner) {
    if (owners_.contains(owner)) throwRetainedTwice();
    owners_.insert(owner);
  }
  void release(const void* owner) {
    const void** slot = owners_.find(owner);
    if (!slot) throwNotRetained();
    owners_.erase(slot);
    if (owners_.empty() && !enabled_) handBack();
  }
  bool isOwnedBy(const void* owner) const { return owners_.contains(owner); }
  int retainCount() const { return static_cast<int>(owners_.size()); }

  std::string toString() const;

 protected:
  Entity() = default;

 private:
  friend class ContextBase;
  friend class CollectorBase;
  [[noreturn]] void throwMissing(int index) const;
  [[noreturn]] void throwRetainedTwice() const;
  [[noreturn]] void throwNotRetained() const;
  void handBack();  // to the context, once destroyed and no longer held
  // `owner` takes over the hold of `from`; false (and nothing changes) when `owner`
  // already holds the entity.
  bool passOwnership(const void* from, const void* owner) {
    if (owners_.contains(owner)) return false;
    if (const void** fromSlot = owners_.find(from)) {
      *fromSlot = owner;
    } else {
      owners_.insert(owner);
    }
    return true;
  }
  void checkEnabled(const char* action, int index) const {
    if (!enabled_ || static_cast<uint32_t>(index) >= componentCount_) {
      throwNotEnabled(action, index);
    }
  }
  [[noreturn]] void throwNotEnabled(const char* action, int index) const;
  // A component handed over with a request that fails goes back to its pool, so a
  // refused add or replace leaks nothing.
  void checkEnabled(const char* action, int index, IComponent* component) {
    if (!enabled_ || static_cast<uint32_t>(index) >= componentCount_) {
      refuse(action, index, component);
    }
  }
  [[noreturn]] void refuse(const char* action, int index, IComponent* component);
  void add(int index, IComponent* component);
  void recycle(int index, IComponent* component);
  const std::string& componentName(int index) const;

  ContextBase* context_ = nullptr;
  uint32_t id_ = 0;
  int creationIndex_ = 0;
  bool enabled_ = false;
  // The component slots live just below the entity object, in the same allocation, slot
  // i at the (i+1)th pointer below it: a fixed offset from the entity for every index,
  // whatever the entity's class.
  IComponent*& slot(int index) const {
    auto** slots = reinterpret_cast<IComponent**>(const_cast<Entity*>(this));
    return *(slots - 1 - index);
  }
  uint32_t componentCount_ = 0;
  OwnerSet owners_;
};

}  // namespace ecs
