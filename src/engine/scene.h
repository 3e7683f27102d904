#pragma once
// The live scene: owns every scene object. Objects are made here (createObject,
// instantiate) and destroyed here (destroy at the end of the frame, after a delay, or
// destroyImmediate). Scripts are kept in creation order for the frame loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/active_list.h"
#include "engine/object.h"
#include "engine/prefab.h"
#include "engine/script.h"
#include "engine/type_slot.h"

namespace engine {

class Resources;
class RoutineScheduler;

class Scene {
 public:
  Scene(Resources& resources, RoutineScheduler& routines);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene of the running runtime; throws std::logic_error when there is none.
  static Scene& current();

  // A new empty, active object (with only its transform) under `parent` or at the root. It
  // is a presentation object when `presentation` is set or its parent is one.
  GameObject& createObject(std::string name, Transform* parent = nullptr,
                           bool presentation = false);

  // Builds a template's objects. The root keeps its own pose (relative to `parent` when
  // there is one) or takes the given world position and rotation. Awake/OnEnable of the
  // new scripts run before this returns. Throws AssetError naming the file, object path
  // and field for a value that cannot be applied; nothing is left behind then.
  GameObject& instantiate(const Prefab& prefab, Transform* parent = nullptr);
  GameObject& instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  // Every root of a scene file, in file order.
  std::vector<GameObject*> instantiateScene(const SceneAsset& scene);

  // Destruction at the end of the frame (delay 0) or when `delay` seconds of game time
  // have passed. Children go with their parent. Asking twice is harmless.
  void destroy(GameObject& object, float delay = 0);
  void destroy(Component& component);  // removes one component at the end of the frame
  void destroyImmediate(GameObject& object);
  void destroyAll();  // everything, now (scene reload, shutdown)
  // Carries out the destruction requested so far (the runtime calls it each frame).
  void flushDestroyed();

  std::vector<GameObject*> roots() const;
  size_t objectCount() const { return objects_.size(); }
  // By path of names from a root, "Canvas/Menu/Start"; null when there is none.
  GameObject* find(std::string_view path) const;
  // Every object in creation order.
  std::vector<GameObject*> objects() const;
  // Every component that is a T, by object creation order and then component order; only
  // those of objects active in the hierarchy unless includeInactive. The scene keeps a list
  // per type asked for (made on the first call, kept current as components come and go), so
  // a call costs what it returns.
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    const TypeIndex& index = typeIndex<T>();
    std::vector<T*> out;
    out.reserve(index.entries.size());
    for (const TypeIndex::Entry& e : index.entries)
      if (includeInactive || e.object->activeInHierarchy()) out.push_back(static_cast<T*>(e.as));
    return out;
  }
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (const TypeIndex::Entry& e : typeIndex<T>().entries)
      if (includeInactive || e.object->activeInHierarchy()) return static_cast<T*>(e.as);
    return nullptr;
  }

  // Live scripts in creation order (entries of destroyed scripts are null until the end
  // of the frame).
  const std::vector<Script*>& scripts() const { return scripts_; }
  // Runs Start for every created, active and enabled script that has not started yet.
  void runPendingStarts();

  Resources& resources() const { return resources_; }
  RoutineScheduler& routines() const { return routines_; }

  // This scene's active-and-enabled components of kind T (see active_list.h).
  template <class T>
  ActiveList<T>& activeList() {
    const size_t slot = typeSlot<T>();
    if (slot >= activeLists_.size()) activeLists_.resize(slot + 1);
    auto& list = activeLists_[slot];
    if (!list) list = std::make_unique<ActiveList<T>>();
    return static_cast<ActiveList<T>&>(*list);
  }

 private:
  friend class GameObject;

  friend class SceneBuilder;

  // The components of one type asked for with findObjectsOfType, in scene order.
  struct TypeIndex {
    struct Entry {
      uint64_t objectIndex;  // the object's creation index
      uint64_t serial;       // the component's attach order within the scene
      GameObject* object;
      Component* component;
      void* as;  // the component as the indexed type
    };
    void* (*cast)(Component&);  // the component as the type, or null
    std::vector<Entry> entries;
  };
  template <class T>
  const TypeIndex& typeIndex() const {
    const size_t slot = typeSlot<T>();
    if (slot < typeIndexes_.size() && typeIndexes_[slot]) return *typeIndexes_[slot];
    return buildTypeIndex(slot, [](Component& c) -> void* { return dynamic_cast<T*>(&c); });
  }
  const TypeIndex& buildTypeIndex(size_t slot, void* (*cast)(Component&)) const;
  // Keep the type indexes current: a component joined or left a live object.
  void indexComponent(Component& component);
  void unindexComponent(Component& component);

  GameObject& instantiateAt(const Prefab& prefab, Transform* parent,
                            std::optional<std::pair<Vector3, Quaternion>> pose);
  void registerComponent(Component& component);
  void unregisterComponent(Component& component);
  void destroyNow(GameObject& object);  // hooks and detaching; deletion in eraseDoomed
  void eraseDoomed();
  void retire(Component& component);  // OnDisable, routines stopped
  void bury(Component& component);    // OnDestroy, out of the script lists
  void removeComponent(Component& component);
  void compactScripts();

  Resources& resources_;
  RoutineScheduler& routines_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Script*> scripts_;
  std::vector<Script*> pendingStart_;
  std::vector<Handle<GameObject>> destroyQueue_;
  std::vector<Handle<Component>> componentDestroyQueue_;
  uint64_t nextCreationIndex_ = 1;
  uint64_t nextPresentationIndex_ = GameObject::kPresentationIndexBase;
  size_t doomedCount_ = 0;
  bool scriptsCompact_ = true;
  std::vector<std::unique_ptr<ActiveListBase>> activeLists_;     // by type slot
  mutable std::vector<std::unique_ptr<TypeIndex>> typeIndexes_;  // by type slot
  mutable std::vector<TypeIndex*> liveIndexes_;                  // the ones made so far
  uint64_t nextComponentSerial_ = 1;
};

// Shorthands for scripts.
inline void destroy(GameObject& object, float delay = 0) {
  object.scene().destroy(object, delay);
}
GameObject& instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
GameObject& instantiate(const Prefab& prefab, Transform* parent = nullptr);

}  // namespace engine
