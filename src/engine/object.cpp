/*
 * Turns changes of activity, layer and hierarchy into hooks on components. setActive recomputes
 * activeInHierarchy down the subtree, and refreshActive compares a component's state with the one
 * it last reported, so OnEnable and OnDisable alternate. Awake is started before a component's
 * first OnEnable and waits until its object is active and fully built. Loops go by index because a
 * hook may add components, which would invalidate iterators.
 */
#include "engine/object.h"

#include <algorithm>
#include <stdexcept>

#include "ecs/entity.h"
#include "engine/component_type.h"
#include "engine/hooks.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/script.h"

namespace engine {

// --- Component ------------------------------------------------------------------------------

Transform& Component::transform() const {
  return gameObject_->transform();
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  refreshActive();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !gameObject_->building_;
}

void Component::refreshActive() {
  // Before Awake a change of enabled_ is just stored; the refreshActive call that follows Awake
  // picks it up.
  if (!created_) return;
  bool now = isActiveAndEnabled();
  if (now == wasActive_) return;
  // Stored before the hook runs, because the hook may call setEnabled. If OnEnable disables the
  // component, the nested call must see true here, or its OnDisable would be lost.
  wasActive_ = now;
  callHook(*this, now ? "OnEnable" : "OnDisable", [&] { onActiveChanged(now); });
}

// --- GameObject -----------------------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name, uint64_t creationIndex)
    : scene_(&scene), name_(std::move(name)), creationIndex_(creationIndex) {
  std::unique_ptr<Transform> t(new Transform());
  t->gameObject_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  unlinkEntity();
  // Components go in reverse order, the transform last.
  while (!components_.empty()) components_.pop_back();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshHierarchyActive();
}

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31)
    throw std::out_of_range("object \"" + path() + "\": layer " + std::to_string(layer) +
                            " is not in 0..31");
  if (layer_ == layer) return;
  layer_ = layer;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.created_) callHook(c, "onLayerChanged", [&] { c.onLayerChanged(); });
  }
}

std::string GameObject::path() const {
  std::string out = name_;
  for (Transform* p = transform_->parent(); p; p = p->parent())
    out = p->gameObject().name() + "/" + out;
  return out;
}

Component& GameObject::addComponent(const ComponentType& type) {
  auto owned = type.create();
  Component& ref = *owned;
  attach(std::move(owned), &type);
  return ref;
}

void GameObject::attach(std::unique_ptr<Component> component, const ComponentType* type) {
  Component& c = *component;
  c.gameObject_ = this;
  // typeid on the reference yields the object's dynamic class, so the lookup works although c is
  // declared as Component.
  c.type_ = type ? type : ComponentRegistry::instance().find(std::type_index(typeid(c)));
  components_.push_back(std::move(component));
  scene_->indexComponent(c);
  callHook(c, "onAttached", [&] { c.onAttached(); });
  // created_ is tested again because onAttached may have activated the object and so already woken
  // this component.
  if (!building_ && activeInHierarchy_ && !c.created_) {
    c.created_ = true;
    scene_->registerComponent(c);
    callHook(c, "Awake", [&] { c.onCreated(); });
    c.refreshActive();
  }
}

void GameObject::wakeComponents() {
  if (building_) return;
  // The active flag is read again on each pass: an Awake that deactivates the object stops the
  // loop, and the remaining components wait for the next activation.
  for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
    Component* c = components_[i].get();
    if (!c->created_) {
      // Set before Awake, so that a nested wakeComponents does not wake the component twice.
      c->created_ = true;
      scene_->registerComponent(*c);
      callHook(*c, "Awake", [&] { c->onCreated(); });
    }
    c->refreshActive();
  }
}

void GameObject::refreshHierarchyActive() {
  Transform* parent = transform_->parent();
  bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  // Children depend on this flag alone, so if it stays the same the subtree needs no visit.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now) {
    wakeComponents();
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      c->refreshActive();
      if (auto* s = dynamic_cast<Script*>(c)) scene_->routines().stopAll(*s);
    }
  }
  auto children = transform_->children();  // hooks may re-parent
  for (Transform* child : children) child->gameObject().refreshHierarchyActive();
}

void GameObject::notifyHierarchyChanged() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.created_) callHook(c, "onHierarchyChanged", [&] { c.onHierarchyChanged(); });
  }
  auto children = transform_->children();
  for (Transform* child : children) child->gameObject().notifyHierarchyChanged();
}

void GameObject::linkEntity(ecs::Entity* entity) {
  if (entity_ == entity) return;
  // Passing null while linked also ends up here; unlinkEntity is the way to clear the link.
  if (entity_)
    throw std::logic_error("object \"" + path() + "\" is already linked to another entity");
  entity_ = entity;
  if (entity_) entity_->retain(this);
}

void GameObject::unlinkEntity() {
  if (!entity_) return;
  ecs::Entity* e = entity_;
  // Cleared before release, so if that call leads back here, the second pass returns early and
  // releases nothing twice.
  entity_ = nullptr;
  e->release(this);
}

}  // namespace engine
