#pragma once
// A scene object: a name, an active flag, a physics layer (0..31), a transform and
// components. Objects are made by the scene (Scene::createObject, instantiate) and owned by
// it; everyone else holds Handle<GameObject> or a raw pointer for the current call only.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.h"
#include "engine/transform.h"

namespace ecs {
class Entity;
}

namespace engine {

class Scene;

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  int layer() const { return layer_; }
  // Throws std::out_of_range naming the object unless 0 <= layer <= 31.
  void setLayer(int layer);

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }

  // Increases with every object made in the scene; orders scripts and the state hash.
  uint64_t creationIndex() const { return creationIndex_; }
  // Purely visual (built from a node marked "presentation", or below such an object): the
  // state hash leaves it out, and it is numbered apart from the game's objects (from
  // kPresentationIndexBase), so making one never shifts the creation order of the others.
  bool presentation() const { return presentation_; }
  static constexpr uint64_t kPresentationIndexBase = uint64_t(1) << 62;
  // Destruction was requested and happens at the end of this frame.
  bool destroyRequested() const { return destroyRequested_; }
  // Slash-separated names from the root, "Level/Gate/Label".
  std::string path() const;

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned), nullptr);
    return ref;
  }
  // Adds a component of a registered type (what scene loading does).
  Component& addComponent(const ComponentType& type);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first in child order. Inactive objects
  // are skipped unless includeInactive.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* child : transform_->children())
      if (auto* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then its ancestors.
  template <class T>
  T* getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
      if (auto* found = t->gameObject().getComponent<T>()) return found;
    return nullptr;
  }

  // All components, the transform first, in the order they were added.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The ECS entity this object stands for, if any. A linked object holds its entity like
  // any other owner (ecs::Entity::retain); destroying the object unlinks it.
  ecs::Entity* entity() const { return entity_; }
  // Throws std::logic_error when the object is already linked to another entity.
  void linkEntity(ecs::Entity* entity);
  void unlinkEntity();

 private:
  friend class Scene;
  friend class SceneBuilder;
  friend class Transform;
  friend class Component;
  GameObject(Scene& scene, std::string name, uint64_t creationIndex);

  void attach(std::unique_ptr<Component> component, const ComponentType* type);
  // Recomputes activeInHierarchy here and below, delivering the hooks.
  void refreshHierarchyActive();
  // Brings new components to life once the object is built and active.
  void wakeComponents();
  void notifyHierarchyChanged();
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* child : transform_->children())
      child->gameObject().collectInChildren<T>(out, includeInactive);
  }

  Scene* scene_;
  std::string name_;
  uint64_t creationIndex_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  ecs::Entity* entity_ = nullptr;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool building_ = false;  // being instantiated: hooks wait until the tree is complete
  bool destroyRequested_ = false;
  bool presentation_ = false;
  bool doomed_ = false;  // destruction hooks ran; deleted before the frame ends
};

}  // namespace engine
