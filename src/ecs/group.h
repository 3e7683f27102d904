#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ecs/entity_set.h"
#include "ecs/matcher.h"

namespace ecs {

class GroupBase;

enum class GroupEvent { Added, Removed, AddedOrRemoved };

// Told of a group's changes. A replace of a matched component on a member counts as an
// addition and is also reported as an update.
class GroupObserver {
 public:
  virtual ~GroupObserver() = default;
  virtual void onEntityAdded(GroupBase& group, Entity& entity, int index, IComponent* component) {}
  virtual void onEntityRemoved(GroupBase& group, Entity& entity, int index, IComponent* component) {
  }
  virtual void onEntityUpdated(GroupBase& group, Entity& entity, int index, IComponent* previous,
                               IComponent* current) {}
};

// The context's enabled entities that match one matcher, kept current by the context.
class GroupBase {
 public:
  explicit GroupBase(Matcher matcher) : matcher_(std::move(matcher)) {}
  virtual ~GroupBase() = default;
  GroupBase(const GroupBase&) = delete;
  GroupBase& operator=(const GroupBase&) = delete;

  const Matcher& matcher() const { return matcher_; }
  size_t count() const { return members_.size(); }
  bool containsEntity(const Entity& entity) const { return members_.contains(entity); }

  // A copy, so callers may change components while walking it.
  std::vector<Entity*> getEntityList() { return members_.items(); }
  void getEntityList(std::vector<Entity*>& buffer) {
    const auto& items = members_.items();
    buffer.assign(items.begin(), items.end());
  }
  // A copy of the members to walk. It borrows one buffer kept by the group, so walking
  // makes no allocation; a walk inside a walk of the same group gets a buffer of its own.
  struct Snapshot {
    explicit Snapshot(GroupBase& group) : owner(group), entities(std::move(group.spareSnapshot_)) {
      const auto& items = group.members_.items();
      entities.assign(items.begin(), items.end());
    }
    ~Snapshot() {
      if (entities.capacity() > owner.spareSnapshot_.capacity()) {
        owner.spareSnapshot_ = std::move(entities);
      }
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    GroupBase& owner;
    std::vector<Entity*> entities;
  };

  // None for an empty group; an error naming the group and its entities for more than one.
  Entity* getSingleEntityBase();

  void addObserver(GroupObserver* observer) { observers_.push_back({observer}); }
  void removeObserver(GroupObserver* observer);
  // A collector is told directly, without virtual calls: on the events it wants, the group
  // inserts the entity into its set and retains it for `owner`.
  void addCollector(GroupObserver* collector, const void* owner, EntitySet& collected, bool onAdded,
                    bool onRemoved) {
    observers_.push_back({collector, owner, &collected, onAdded, onRemoved});
  }

  // Subscriptions for code that prefers callables; kept alive by the group.
  using Handler = std::function<void(GroupBase&, Entity&, int, IComponent*)>;
  void onEntityAdded(Handler handler);
  void onEntityRemoved(Handler handler);

  std::string toString() const { return "Group(" + matcher_.toString() + ")"; }

  // Called by the context.
  void handleEntitySilently(Entity& entity);
  void handleEntity(Entity& entity, int index, IComponent* component) {
    if (matcher_.matches(entity)) {
      if (members_.insert(entity)) notifyAdded(entity, index, component);
    } else if (members_.erase(entity)) {
      notifyRemoved(entity, index, component);
    }
  }
  // A replace on a member: each observer hears of an addition, then of the update.
  void updateEntity(Entity& entity, int index, IComponent* previous, IComponent* current) {
    if (!members_.contains(entity)) return;
    // Indexed: an observer may add observers while it is told.
    for (size_t i = 0; i < observers_.size(); ++i) {
      Observer& observer = observers_[i];
      if (observer.collected) {
        if (observer.collectsAdded) collect(observer, entity);
      } else {
        observer.observer->onEntityAdded(*this, entity, index, current);
        observers_[i].observer->onEntityUpdated(*this, entity, index, previous, current);
      }
    }
  }

 private:
  struct Observer {
    GroupObserver* observer;
    const void* owner = nullptr;     // a collector's
    EntitySet* collected = nullptr;  // a collector's
    bool collectsAdded = false;
    bool collectsRemoved = false;
  };
  static void collect(const Observer& collector, Entity& entity) {
    if (collector.collected->insert(entity)) entity.retain(collector.owner);
  }
  void notifyAdded(Entity& entity, int index, IComponent* component) {
    for (size_t i = 0; i < observers_.size(); ++i) {
      Observer& observer = observers_[i];
      if (observer.collected) {
        if (observer.collectsAdded) collect(observer, entity);
      } else {
        observer.observer->onEntityAdded(*this, entity, index, component);
      }
    }
  }
  void notifyRemoved(Entity& entity, int index, IComponent* component) {
    for (size_t i = 0; i < observers_.size(); ++i) {
      Observer& observer = observers_[i];
      if (observer.collected) {
        if (observer.collectsRemoved) collect(observer, entity);
      } else {
        observer.observer->onEntityRemoved(*this, entity, index, component);
      }
    }
  }

  Matcher matcher_;
  EntitySet members_;
  std::vector<Observer> observers_;
  std::vector<std::unique_ptr<GroupObserver>> ownedObservers_;
  std::vector<Entity*> spareSnapshot_;
};

template <class TEntity>
class Group : public GroupBase {
 public:
  using GroupBase::GroupBase;
  std::vector<TEntity*> getEntities() {
    std::vector<TEntity*> out;
    for (Entity* entity : getEntityList()) out.push_back(static_cast<TEntity*>(entity));
    return out;
  }
  void getEntities(std::vector<TEntity*>& buffer) {
    buffer.clear();
    for (Entity* entity : getEntityList()) buffer.push_back(static_cast<TEntity*>(entity));
  }
  TEntity* getSingleEntity() { return static_cast<TEntity*>(getSingleEntityBase()); }
  // Walks a snapshot, so the body may change the group.
  template <class F>
  void forEach(F&& body) {
    Snapshot snapshot(*this);
    for (Entity* entity : snapshot.entities) body(*static_cast<TEntity*>(entity));
  }
};

}  // namespace ecs
