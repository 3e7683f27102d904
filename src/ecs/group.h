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
  // None for an empty group; an error naming the group and its entities for more than one.
  Entity* getSingleEntityBase();

  void addObserver(GroupObserver* observer) { observers_.push_back(observer); }
  void removeObserver(GroupObserver* observer);

  // Subscriptions for code that prefers callables; kept alive by the group.
  using Handler = std::function<void(GroupBase&, Entity&, int, IComponent*)>;
  void onEntityAdded(Handler handler);
  void onEntityRemoved(Handler handler);

  std::string toString() const { return "Group(" + matcher_.toString() + ")"; }

  // Called by the context.
  void handleEntitySilently(Entity& entity);
  void handleEntity(Entity& entity, int index, IComponent* component);
  void updateEntity(Entity& entity, int index, IComponent* previous, IComponent* current);

 private:
  Matcher matcher_;
  EntitySet members_;
  std::vector<GroupObserver*> observers_;
  std::vector<std::unique_ptr<GroupObserver>> ownedObservers_;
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
    for (Entity* entity : getEntityList()) body(*static_cast<TEntity*>(entity));
  }
};

}  // namespace ecs
