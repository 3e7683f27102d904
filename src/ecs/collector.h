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

  void onEntityAdded(GroupBase& group, Entity& entity, int index, IComponent* component) override;
  void onEntityRemoved(GroupBase& group, Entity& entity, int index, IComponent* component) override;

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
