#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ecs/component.h"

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
  int totalComponents() const { return static_cast<int>(components_.size()); }

  bool hasComponent(int index) const {
    return index >= 0 && index < totalComponents() && components_[index] != nullptr;
  }
  bool hasComponents(const std::vector<int>& indices) const;
  bool hasAnyComponent(const std::vector<int>& indices) const;

  IComponent& getComponent(int index) const;  // throws when absent
  template <class T>
  T& get(int index) const {
    return static_cast<T&>(getComponent(index));
  }
  std::vector<IComponent*> getComponents() const;  // in index order
  std::vector<int> getComponentIndices() const;

  // Takes a component from the index's pool, or makes one (for a flag: the shared one).
  IComponent* createComponent(int index);
  template <class T>
  T* createComponent(int index) {
    return static_cast<T*>(createComponent(index));
  }

  // The entity owns `component` from here on (unless it is the flag's shared instance).
  void addComponent(int index, IComponent* component);
  // Adds when absent; otherwise swaps in `component` and pools the old one.
  void replaceComponent(int index, IComponent* component);
  void removeComponent(int index);
  void removeAllComponents();

  // Removes every component, disables the entity and hands it back to the context once no
  // owner holds it.
  void destroy();

  void retain(const void* owner);
  void release(const void* owner);
  bool isOwnedBy(const void* owner) const;
  int retainCount() const { return static_cast<int>(owners_.size()); }

  std::string toString() const;

 protected:
  Entity() = default;

 private:
  friend class ContextBase;
  void checkEnabled(const char* action, int index) const;
  void checkEnabled(const char* action, int index, IComponent* component);
  void setSlot(int index, IComponent* component);
  void recycle(int index, IComponent* component);
  const std::string& componentName(int index) const;

  ContextBase* context_ = nullptr;
  uint32_t id_ = 0;
  int creationIndex_ = 0;
  bool enabled_ = false;
  std::vector<IComponent*> components_;
  std::vector<const void*> owners_;
};

}  // namespace ecs
