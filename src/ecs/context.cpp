/*
 * Creates, recycles and frees entities, and keeps the groups and shared flag components they work
 * with. Each entity shares one memory block with its component slots and stays in allEntities_
 * until the context dies. In between it moves from entities_ to reusable_ when destroyed, by way
 * of retained_ while something still owns it. Pools, shared flags and group lists are all looked
 * up by the same component index.
 */
#include "ecs/context.h"

#include <algorithm>

#include "ecs/errors.h"

namespace ecs {
namespace {
// An entity's component slots are pointers, stored just below it (see Entity::slot).
// NOLINTNEXTLINE(bugprone-sizeof-expression): the size of the pointer itself is meant
constexpr size_t kSlotBytes = sizeof(IComponent*);
}  // namespace

ContextBase::ContextBase(const ContextInfo& info)
    : info_(info),
      nextCreationIndex_(info.startCreationIndex),
      pools_(info.componentTypes.size()),
      sharedFlags_(info.componentTypes.size()),
      groupsForIndex_(info.componentTypes.size()) {
  if (info_.componentNames.size() != info_.componentTypes.size()) {
    throw EcsError("Context " + info_.name + ": " + std::to_string(info_.componentNames.size()) +
                   " component names but " + std::to_string(info_.componentTypes.size()) +
                   " component types.");
  }
}

ContextBase::~ContextBase() {
  // Collectors and systems are owned elsewhere and must be gone first; groups observe
  // nothing at this point, so the components can simply be freed.
  for (auto& entity : allEntities_) {
    // A shared flag can sit in the slots of many entities and belongs to sharedFlags_, so deleting
    // it here would free it more than once.
    for (int i = 0; i < totalComponents(); ++i) {
      IComponent* component = entity->slot(i);
      if (component && component != sharedFlags_[i].get()) delete component;
      entity->slot(i) = nullptr;
    }
  }
}

// The block starts at the slots, below the entity: 10 slots of 8 bytes put it 80 bytes lower.
// componentCount_ has to be read before the destructor runs.
void ContextBase::freeEntity(Entity* entity) {
  char* memory = reinterpret_cast<char*>(entity) - entity->componentCount_ * kSlotBytes;
  entity->~Entity();
  ::operator delete(memory);
}

const ComponentInfo& ContextBase::componentInfo(int index) const {
  if (index < 0 || index >= totalComponents() || !info_.componentTypes[index]) {
    throw EcsError("Context " + info_.name + " has no component index " + std::to_string(index) +
                   ".");
  }
  return *info_.componentTypes[index];
}

Entity* ContextBase::createEntityBase() {
  Entity* entity;
  // A reused entity keeps its id_, which is its place in allEntities_, but gets a new creation
  // index that tells its lives apart.
  if (!reusable_.empty()) {
    entity = reusable_.back();
    reusable_.pop_back();
  } else {
    size_t slotCount = info_.componentTypes.size();
    size_t slotBytes = slotCount * kSlotBytes;
    char* memory = static_cast<char*>(::operator new(slotBytes + entitySize()));
    std::fill_n(reinterpret_cast<IComponent**>(memory), slotCount, nullptr);
    try {
      entity = constructEntity(memory + slotBytes);
    } catch (...) {
      ::operator delete(memory);
      throw;
    }
    // Must be set before the unique_ptr takes over, since freeEntity finds the start of the block
    // from it if push_back throws.
    entity->componentCount_ = static_cast<uint32_t>(slotCount);
    std::unique_ptr<Entity, EntityDeleter> owned(entity);
    entity->context_ = this;
    entity->id_ = static_cast<uint32_t>(allEntities_.size());
    allEntities_.push_back(std::move(owned));
  }
  entity->creationIndex_ = nextCreationIndex_++;
  entity->enabled_ = true;
  entities_.insert(*entity);
  return entity;
}

void ContextBase::destroyAllEntities() {
  // getEntityList returns a copy, so entities_ can shrink while the loop runs.
  for (Entity* entity : getEntityList()) entity->destroy();
}

GroupBase& ContextBase::getGroupBase(const Matcher& matcher) {
  auto it = groups_.find(matcher);
  if (it != groups_.end()) return *it->second;
  Matcher named = matcher;
  if (!named.componentNames()) named.withComponentNames(&info_.componentNames);
  auto group = makeGroup(named);
  GroupBase& ref = *group;
  // Entities made before the group are offered to it here; later component changes reach it
  // through groupsForIndex_.
  for (Entity* entity : entities_.items()) ref.handleEntitySilently(*entity);
  for (int index : named.indices()) {
    if (index < 0 || index >= totalComponents()) {
      throw EcsError("Cannot make a group for " + named.toString() + " in context " + info_.name +
                     ": component index " + std::to_string(index) + " is out of range.");
    }
    groupsForIndex_[index].push_back(&ref);
  }
  groups_.emplace(named, std::move(group));
  return ref;
}

IComponent* ContextBase::sharedFlag(int index) {
  auto& shared = sharedFlags_.at(index);
  if (!shared) shared = componentInfo(index).create();
  return shared.get();
}

// The caller cannot tell a pooled instance, which it now owns, from the shared one.
// ContextBase::recycle makes the difference by comparing pointers and never pools the shared one.
IComponent* ContextBase::takeFlag(int index) {
  auto& pool = pools_.at(index);
  if (!pool.empty()) {
    IComponent* component = pool.back().release();
    pool.pop_back();
    return component;
  }
  return sharedFlag(index);
}

std::unique_ptr<IComponent> ContextBase::createFreshComponent(int index) {
  return componentInfo(index).create();
}

void ContextBase::onEntityDestroyed(Entity& entity) {
  entities_.erase(entity);
  entity.enabled_ = false;
  // An entity that still has owners must not be reused yet, or their pointers would suddenly mean
  // a new entity. It waits in retained_ for onEntityReleased.
  if (entity.owners_.empty()) {
    reusable_.push_back(&entity);
  } else {
    retained_.insert(entity);
  }
}

// Needs a destroyed entity with no owner left, because the next createEntityBase may hand it out
// again.
void ContextBase::onEntityReleased(Entity& entity) {
  retained_.erase(entity);
  reusable_.push_back(&entity);
}

}  // namespace ecs
