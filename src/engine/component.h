#pragma once
// The base of everything attached to a scene object: scripts, transforms, rigid bodies,
// colliders, renderers, cameras, labels, audio sources...
//
// Life of a component, as its hooks see it:
//   onAttached()            right after it was added to its object (fields at their defaults,
//                           authored values not applied yet).
//   onCreated()             once, when its object is first active in the hierarchy after the
//                           whole instantiated tree exists and every authored field is set
//                           (scripts: Awake). A component on an object that starts inactive
//                           gets it on the object's first activation.
//   onActiveChanged(bool)   whenever isActiveAndEnabled() changes; the first call (true)
//                           follows onCreated(). Physics adds/removes its body here, the
//                           renderer starts/stops drawing.
//   onLayerChanged()        the object's physics layer was set to a new value.
//   onHierarchyChanged()    this object or one of its ancestors got a new parent.
//   onDestroyed()           just before it is deleted (after onActiveChanged(false) when it
//                           was active). Only components that got onCreated() get it.
//
// Moving transforms does not call components: the physics module polls
// Transform::hasChanged() (see transform.h).
#include <cstdint>

#include "engine/handle.h"

namespace engine {

class GameObject;
class Transform;
class ComponentType;
class ComponentRegistry;

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // The registered type, or null for a type that was never registered.
  const ComponentType* type() const { return type_; }

  // True once onCreated() ran; false again after onDestroyed().
  bool created() const { return created_; }

 protected:
  Component() = default;

  virtual void onAttached() {}
  virtual void onCreated() {}
  virtual void onActiveChanged(bool active) {}
  virtual void onLayerChanged() {}
  virtual void onHierarchyChanged() {}
  virtual void onDestroyed() {}

 private:
  friend class GameObject;
  friend class Scene;
  friend class SceneBuilder;

  // Delivers the hooks that follow a change of the effective active state.
  void refreshActive();

  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  uint64_t sceneSerial_ = 0;  // attach order in the scene (orders findObjectsOfType)
  bool enabled_ = true;
  bool created_ = false;
  bool wasActive_ = false;
};

}  // namespace engine
