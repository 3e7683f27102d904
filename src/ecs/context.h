#pragma once
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "ecs/collector.h"
#include "ecs/entity_set.h"
#include "ecs/group.h"

namespace ecs {

// What a context is made from: its name, its component table and where creation
// indices start.
struct ContextInfo {
  std::string name;
  std::vector<std::string> componentNames;
  ComponentTable componentTypes;
  int startCreationIndex = 0;
};

// Owns its entities, one component pool per index, its groups and its collectors.
class ContextBase {
 public:
  explicit ContextBase(const ContextInfo& info);
  virtual ~ContextBase();
  ContextBase(const ContextBase&) = delete;
  ContextBase& operator=(const ContextBase&) = delete;

  const std::string& name() const { return info_.name; }
  const std::string& toString() const { return info_.name; }
  const ContextInfo& info() const { return info_; }
  int totalComponents() const { return static_cast<int>(info_.componentTypes.size()); }

  Entity* createEntityBase();
  bool hasEntity(const Entity& entity) const { return entities_.contains(entity); }
  size_t count() const { return entities_.size(); }
  std::vector<Entity*> getEntityList() { return entities_.items(); }
  void destroyAllEntities();
  size_t reusableEntitiesCount() const { return reusable_.size(); }
  size_t retainedEntitiesCount() const { return retained_.size(); }

  // The same group object for equal matchers; made on first request, then kept current.
  GroupBase& getGroupBase(const Matcher& matcher);

  // Component pools: removed and replaced components go back here.
  size_t poolSize(int index) const { return pools_.at(index).size(); }
  // From the index's pool, or fresh; the caller owns it.
  std::unique_ptr<IComponent> createComponent(int index) {
    if (static_cast<size_t>(index) < pools_.size() && !pools_[index].empty()) {
      std::unique_ptr<IComponent> component = std::move(pools_[index].back());
      pools_[index].pop_back();
      return component;
    }
    return createFreshComponent(index);
  }
  std::unique_ptr<IComponent> createFreshComponent(int index);  // never from the pool
  IComponent* sharedFlag(int index);                            // owned by the context
  // What a flag is set with: a pooled instance, or the shared one.
  IComponent* takeFlag(int index);

 protected:
  // The entity class's size, and its construction in memory of that size: the context
  // allocates each entity together with its component slots.
  virtual size_t entitySize() const = 0;
  virtual Entity* constructEntity(void* memory) = 0;
  virtual std::unique_ptr<GroupBase> makeGroup(const Matcher& matcher) = 0;

 private:
  friend class Entity;
  // An added or removed component: each group on the index looks again.
  void onComponentChanged(Entity& entity, int index, IComponent* component) {
    auto& groups = groupsForIndex_[index];
    for (size_t i = 0; i < groups.size(); ++i) groups[i]->handleEntity(entity, index, component);
  }
  void onComponentReplaced(Entity& entity, int index, IComponent* previous, IComponent* current) {
    auto& groups = groupsForIndex_[index];
    for (size_t i = 0; i < groups.size(); ++i) {
      groups[i]->updateEntity(entity, index, previous, current);
    }
  }
  void onEntityDestroyed(Entity& entity);
  void onEntityReleased(Entity& entity);
  void recycle(int index, IComponent* component) {
    if (!component || component == sharedFlags_[index].get()) return;
    component->releaseOwned();
    pools_[index].emplace_back(component);
  }
  const ComponentInfo& componentInfo(int index) const;
  struct EntityDeleter {
    void operator()(Entity* entity) const { freeEntity(entity); }
  };
  static void freeEntity(Entity* entity);

  ContextInfo info_;
  int nextCreationIndex_;
  std::vector<std::unique_ptr<Entity, EntityDeleter>> allEntities_;  // by Entity::id
  EntitySet entities_;                                               // enabled ones
  EntitySet retained_;                                               // destroyed but still owned
  std::vector<Entity*> reusable_;
  std::vector<std::vector<std::unique_ptr<IComponent>>> pools_;
  std::vector<std::unique_ptr<IComponent>> sharedFlags_;
  std::unordered_map<Matcher, std::unique_ptr<GroupBase>, MatcherHash> groups_;
  std::vector<std::vector<GroupBase*>> groupsForIndex_;
};

// Declared in entity.h, which cannot see the context.
inline std::unique_ptr<IComponent> Entity::createComponent(int index) {
  return context_->createComponent(index);
}

template <class TEntity>
class Context : public ContextBase {
 public:
  using ContextBase::ContextBase;
  using EntityType = TEntity;

  TEntity* createEntity() { return static_cast<TEntity*>(createEntityBase()); }
  std::vector<TEntity*> getEntities() {
    std::vector<TEntity*> out;
    for (Entity* entity : getEntityList()) out.push_back(static_cast<TEntity*>(entity));
    return out;
  }
  Group<TEntity>& getGroup(const Matcher& matcher) {
    return static_cast<Group<TEntity>&>(getGroupBase(matcher));
  }
  // A collector over the groups of the given (matcher, event) pairs; owned by the caller.
  std::unique_ptr<Collector<TEntity>> createCollector(std::vector<TriggerOnEvent> triggers) {
    std::vector<std::pair<GroupBase*, GroupEvent>> groups;
    for (auto& trigger : triggers)
      groups.emplace_back(&getGroupBase(trigger.matcher), trigger.event);
    return std::make_unique<Collector<TEntity>>(std::move(groups));
  }
  std::unique_ptr<Collector<TEntity>> createCollector(const Matcher& matcher,
                                                      GroupEvent event = GroupEvent::Added) {
    return createCollector(std::vector<TriggerOnEvent>{{matcher, event}});
  }

 protected:
  size_t entitySize() const override {
    static_assert(alignof(TEntity) <= alignof(IComponent*), "slots and entity share one block");
    return sizeof(TEntity);
  }
  Entity* constructEntity(void* memory) override { return new (memory) TEntity(); }
  std::unique_ptr<GroupBase> makeGroup(const Matcher& matcher) override {
    return std::make_unique<Group<TEntity>>(matcher);
  }
};

}  // namespace ecs
