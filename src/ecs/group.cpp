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
  const auto& items = members_.items();
  if (n == 1) return items.front();
  std::string list;
  for (Entity* entity : items) list += "\n" + entity->toString();
  throw EcsError("Cannot get the single entity from " + toString() + "!\nGroup contains " +
                 std::to_string(n) + " entities:" + list);
}

void GroupBase::removeObserver(GroupObserver* observer) {
  auto it = std::find(observers_.begin(), observers_.end(), observer);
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

void GroupBase::handleEntity(Entity& entity, int index, IComponent* component) {
  if (matcher_.matches(entity)) {
    if (members_.insert(entity)) {
      for (size_t i = 0; i < observers_.size(); ++i) {
        observers_[i]->onEntityAdded(*this, entity, index, component);
      }
    }
  } else if (members_.erase(entity)) {
    for (size_t i = 0; i < observers_.size(); ++i) {
      observers_[i]->onEntityRemoved(*this, entity, index, component);
    }
  }
}

void GroupBase::updateEntity(Entity& entity, int index, IComponent* previous, IComponent* current) {
  if (!members_.contains(entity)) return;
  for (size_t i = 0; i < observers_.size(); ++i) {
    observers_[i]->onEntityAdded(*this, entity, index, current);
    observers_[i]->onEntityUpdated(*this, entity, index, previous, current);
  }
}

}  // namespace ecs
