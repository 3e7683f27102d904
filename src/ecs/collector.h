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
  // Empties the collector in one pass over what it collected, in collected order: each
  // entity that passes `keep` goes to the end of `kept` and is held by `owner` from here
  // on (in the collector's place), the others are released. When `keep` throws or
  // `owner` already holds a kept entity, the entities kept so far go back to the
  // collector, those let go stay released, and the rest stay collected.
  template <class TEntity, class Keep>
  void handOver(std::vector<TEntity*>& kept, const void* owner, Keep&& keep) {
    const std::vector<Entity*>& items = collected_.items();
    size_t done = 0;
    size_t keptBefore = kept.size();
    try {
      for (; done < items.size(); ++done) {
        Entity& entity = *items[done];
        if (!keep(static_cast<TEntity&>(entity))) {
          entity.release(this);
          continue;
        }
        kept.push_back(static_cast<TEntity*>(&entity));
        if (!entity.passOwnership(this, owner)) {
          kept.pop_back();
          entity.throwRetainedTwice();
        }
      }
    } catch (...) {
      restoreAfterFailedHandOver(done, kept, keptBefore, owner);
      throw;
    }
    collected_.clear();
  }

  // Only for a caller that adds the collector to a group as a plain observer; the groups
  // it is made with tell it directly.
  void onEntityAdded(GroupBase& group, Entity& entity, int index, IComponent* component) final;
  void onEntityRemoved(GroupBase& group, Entity& entity, int index, IComponent* component) final;
  void onEntityUpdated(GroupBase& group, Entity& entity, int index, IComponent* previous,
                       IComponent* current) final {}

  std::string toString() const;

 private:
  template <class TEntity>
  void restoreAfterFailedHandOver(size_t done, std::vector<TEntity*>& kept, size_t keptBefore,
                                  const void* owner) {
    const std::vector<Entity*> items = collected_.items();
    size_t next = keptBefore;
    for (size_t k = 0; k < done; ++k) {
      if (next < kept.size() && kept[next] == items[k]) {
        items[k]->passOwnership(owner, this);
        ++next;
      } else {
        collected_.erase(*items[k]);
      }
    }
    kept.resize(keptBefore);
  }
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
