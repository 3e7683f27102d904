#pragma once
#include <utility>
#include <vector>

#include "ecs/group.h"

namespace ecs {

struct TriggerOnEvent {
  Matcher matcher;
  GroupEvent event = GroupEvent::Added;
};

// Gathers the entities that entered (or left) its groups since it was last cleared: each
// once, in the order first collected, owning each until cleared.
class CollectorBase : public GroupObserver {
 public:
  CollectorBase(std::vector<std::pair<GroupBase*, GroupEvent>> groups);
  ~CollectorBase() override;
  CollectorBase(const CollectorBase&) = delete;
  CollectorBase& operator=(const CollectorBase&) = delete;

  void activate();
  void deactivate();  // stops collecting and clears
  size_t count() const { return collected_.size(); }
  bool empty() const { return collected_.empty(); }
  const std::vector<Entity*>& collectedEntities() { return collected_.items(); }
  void clearCollectedEntities();
  // Clears the collector without releasing the entities of `handedOver`: a subsequence of
  // the collected entities, in collected order, whose hold has passed to another owner.
  template <class TEntity>
  void clearCollectedEntitiesExcept(const std::vector<TEntity*>& handedOver) {
    size_t next = 0;
    collected_.drain([&](Entity& entity) {
      if (next < handedOver.size() && handedOver[next] == &entity) {
        ++next;
      } else {
        entity.release(this);
      }
    });
  }

  // Only for a caller that adds the collector to a group as a plain observer; the groups
  // it is made with tell it directly.
  void onEntityAdded(GroupBase& group, Entity& entity, int index, IComponent* component) final;
  void onEntityRemoved(GroupBase& group, Entity& entity, int index, IComponent* component) final;
  void onEntityUpdated(GroupBase& group, Entity& entity, int index, IComponent* previous,
                       IComponent* current) final {}

  std::string toString() const;

 private:
  void collect(Entity& entity);
  bool wants(const GroupBase& group, GroupEvent event) const;

  std::vector<std::pair<GroupBase*, GroupEvent>> groups_;
  EntitySet collected_;
  bool active_ = false;
};

template <class TEntity>
class Collector : public CollectorBase {
 public:
  using CollectorBase::CollectorBase;
};

}  // namespace ecs
