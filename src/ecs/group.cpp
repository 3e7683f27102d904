/*
 * Keeps a group's membership in line with its matcher and manages who hears about changes.
 * Callables are wrapped in observers the group owns, then registered like any other observer, so
 * both kinds are told in the order they were added. The silent path changes members_ without
 * telling anyone, which suits filling a new group.
 */
#include "ecs/group.h"

#include <algorithm>

#include "ecs/errors.h"

namespace ecs {

namespace {
class HandlerObserver : public GroupObserver {
 public:
  HandlerObserver(GroupBase::Handler handler, bool onAdded)
      : handler_(std::move(handler)), onAdded_(onAdded) {}
  void onEntityAdded(GroupBase& g, Entity& e, int i, IComponent* c) override {
    if (onAdded_) handler_(g, e, i, c);
  }
  void onEntityRemoved(GroupBase& g, Entity& e, int i, IComponent* c) override {
    if (!onAdded_) handler_(g, e, i, c);
  }

 private:
  GroupBase::Handler handler_;
  bool onAdded_;
};
}  // namespace

Entity* GroupBase::getSingleEntityBase() {
  size_t n = members_.size();
  if (n == 0) return nullptr;
  // items() compacts erased holes away, so front() is a real member.
  const auto& items = members_.items();
  if (n == 1) return items.front();
  std::string list;
  for (Entity* entity : items) list += "\n" + entity->toString();
  throw EcsError("Cannot get the single entity from " + toString() + "!\nGroup contains " +
                 std::to_string(n) + " entities:" + list);
}

void GroupBase::removeObserver(GroupObserver* observer) {
  auto it = std::find_if(observers_.begin(), observers_.end(),
                         [observer](const Observer& o) { return o.observer == observer; });
  // addObserver accepts duplicates, and this drops just the first match, so an observer added
  // twice is still told once.
  if (it != observers_.end()) observers_.erase(it);
}

void GroupBase::onEntityAdded(Handler handler) {
  ownedObservers_.push_back(std::make_unique<HandlerObserver>(std::move(handler), true));
  addObserver(ownedObservers_.back().get());
}

void GroupBase::onEntityRemoved(Handler handler) {
  ownedObservers_.push_back(std::make_unique<HandlerObserver>(std::move(handler), false));
  addObserver(ownedObservers_.back().get());
}

void GroupBase::handleEntitySilently(Entity& entity) {
  if (matcher_.matches(entity)) {
    members_.insert(entity);
  } else {
    members_.erase(entity);
  }
}

}  // namespace ecs
