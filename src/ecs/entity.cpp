/*
 * Changes an entity's component slots and reports each change to the context, which updates the
 * groups and takes old components back. Adding, replacing and removing share one order: check,
 * write the slot, notify, then recycle what was displaced. Groups test the entity as it stands, so
 * the write has to precede the notification, and observers may still read the displaced component,
 * so recycling comes last. destroy strips the entity through the same path before the context
 * disables it.
 */
#include "ecs/entity.h"

#include <algorithm>

#include "ecs/context.h"
#include "ecs/errors.h"

namespace ecs {

// The context frees the components of its entities before it frees the entities.
Entity::~Entity() = default;

const std::string& Entity::componentName(int index) const {
  static const std::string unknown = "?";
  const auto& names = context_->info().componentNames;
  // An out-of-range index gets a placeholder because error messages are built with this name, and
  // the index may be the very mistake being reported.
  return index >= 0 && index < static_cast<int>(names.size()) ? names[index] : unknown;
}

bool Entity::hasComponents(const std::vector<int>& indices) const {
  return std::all_of(indices.begin(), indices.end(), [this](int i) { return hasComponent(i); });
}

bool Entity::hasAnyComponent(const std::vector<int>& indices) const {
  return std::any_of(indices.begin(), indices.end(), [this](int i) { return hasComponent(i); });
}

void Entity::throwMissing(int index) const {
  throw EcsError("Cannot get component '" + componentName(index) + "' from " + toString() + "!",
                 "You should check if an entity has the component before getting it.");
}

std::vector<IComponent*> Entity::getComponents() const {
  std::vector<IComponent*> out;
  for (int i = 0; i < totalComponents(); ++i) {
    if (slot(i)) out.push_back(slot(i));
  }
  return out;
}

std::vector<int> Entity::getComponentIndices() const {
  std::vector<int> out;
  for (int i = 0; i < totalComponents(); ++i) {
    if (slot(i)) out.push_back(i);
  }
  return out;
}

void Entity::throwNotEnabled(const char* action, int index) const {
  if (!enabled_) {
    throw EcsError(std::string("Cannot ") + action + " component '" + componentName(index) +
                       "' on " + toString() + "!",
                   "The entity is not enabled: it has been destroyed.");
  }
  // Reached only for an enabled entity, so the index is at fault. checkEnabled casts it to
  // uint32_t, so -1 becomes 4294967295 and fails the same single comparison as an index that is
  // too large.
  throw EcsError(std::string("Cannot ") + action + " component index " + std::to_string(index) +
                 " on " + toString() + ": the context " + context_->name() + " has " +
                 std::to_string(totalComponents()) + " component indices.");
}

inline void Entity::recycle(int index, IComponent* component) {
  context_->recycle(index, component);
}

void Entity::refuse(const char* action, int index, IComponent* component) {
  if (index >= 0 && index < totalComponents()) recycle(index, component);
  throwNotEnabled(action, index);
}

void Entity::addComponent(int index, std::unique_ptr<IComponent> component) {
  add(index, component.release());
}

void Entity::addFlag(int index) {
  // Checked before takeFlag, so a refused request takes nothing from the pool.
  checkEnabled("add", index);
  add(index, context_->takeFlag(index));
}

void Entity::add(int index, IComponent* component) {
  checkEnabled("add", index, component);
  if (slot(index)) {
    // The caller has already given up ownership, so the component goes to the pool before the
    // throw.
    recycle(index, component);
    throw EcsError("Cannot add component '" + componentName(index) + "' to " + toString() + "!",
                   "You should check if an entity already has the component before adding it or "
                   "use entity.ReplaceComponent().");
  }
  slot(index) = component;
  context_->onComponentChanged(*this, index, component);
}

void Entity::replaceComponent(int index, std::unique_ptr<IComponent> owned) {
  IComponent* component = owned.release();
  checkEnabled("replace", index, component);
  IComponent* previous = slot(index);
  if (!previous) {
    // With an empty slot, a null replacement changes nothing; a real one is an ordinary add, which
    // groups do not report as an update.
    if (component) add(index, component);
    return;
  }
  if (!component) {
    removeComponent(index);
    return;
  }
  slot(index) = component;
  context_->onComponentReplaced(*this, index, previous, component);
  // Replacing a component with itself still notifies the groups, but the object remains in the
  // slot, so pooling it would let another entity receive it too.
  if (previous != component) recycle(index, previous);
}

void Entity::removeComponent(int index) {
  checkEnabled("remove", index);
  IComponent* previous = slot(index);
  if (!previous) {
    throw EcsError(
        "Cannot remove component '" + componentName(index) + "' from " + toString() + "!",
        "You should check if an entity has the component before removing it.");
  }
  slot(index) = nullptr;
  context_->onComponentChanged(*this, index, previous);
  recycle(index, previous);
}

void Entity::removeAllComponents() {
  // Each removal notifies separately: with slots 1 and 4 filled, groups told about 1 still see the
  // entity holding 4.
  for (int i = 0; i < totalComponents(); ++i) {
    if (slot(i)) removeComponent(i);
  }
}

void Entity::destroy() {
  if (!enabled_) {
    throw EcsError("Cannot destroy " + toString() + "!", "The entity has already been destroyed.");
  }
  // Comes first because removeComponent refuses a disabled entity. While enabled_ is still true, a
  // last release during these removals does not hand the entity back early.
  removeAllComponents();
  context_->onEntityDestroyed(*this);
}

void Entity::throwRetainedTwice() const {
  throw EcsError("Entity_" + std::to_string(creationIndex_) + " is already retained by this owner!",
                 "An owner may hold an entity only once.");
}

void Entity::throwNotRetained() const {
  throw EcsError("Entity_" + std::to_string(creationIndex_) + " is not retained by this owner!",
                 "An owner can only release an entity that it holds.");
}

void Entity::handBack() {
  context_->onEntityReleased(*this);
}

std::string Entity::toString() const {
  std::string out = "Entity_" + std::to_string(creationIndex_) + "(";
  bool first = true;
  for (int i = 0; i < totalComponents(); ++i) {
    if (!slot(i)) continue;
    if (!first) out += ", ";
    out += componentName(i);
    first = false;
  }
  return out + ")";
}

}  // namespace ecs
