/*
 * Subscribes one entity set to several groups and retains each entity in it under the collector's
 * own address until it is released or handed over. Groups write into the set directly, with the
 * flags that wants computes on activation; the virtual callbacks reach the same set through
 * collect. Groups are held as raw pointers and must outlive an active collector, because its
 * destructor still unsubscribes from them.
 */
#include "ecs/collector.h"

namespace ecs {

CollectorBase::CollectorBase(std::vector<std::pair<GroupBase*, GroupEvent>> groups)
    : groups_(std::move(groups)) {
  activate();
}

CollectorBase::~CollectorBase() {
  deactivate();
}

void CollectorBase::activate() {
  if (active_) return;
  for (auto& [group, event] : groups_) {
    // A group named twice is observed once, for every event any of its pairs wants.
    group->removeObserver(this);
    group->addCollector(this, this, collected_, wants(*group, GroupEvent::Added),
                        wants(*group, GroupEvent::Removed));
  }
  active_ = true;
}

void CollectorBase::deactivate() {
  if (active_) {
    for (auto& [group, event] : groups_) group->removeObserver(this);
    active_ = false;
  }
  clearCollectedEntities();
}

bool CollectorBase::wants(const GroupBase& group, GroupEvent event) const {
  for (auto& [g, e] : groups_) {
    if (g == &group && (e == event || e == GroupEvent::AddedOrRemoved)) return true;
  }
  return false;
}

void CollectorBase::collect(Entity& entity) {
  // insert is false for an entity already held, so repeated events do not retain it again, which
  // would throw.
  if (collected_.insert(entity)) entity.retain(this);
}

void CollectorBase::onEntityAdded(GroupBase& group, Entity& entity, int, IComponent*) {
  if (wants(group, GroupEvent::Added)) collect(entity);
}

void CollectorBase::onEntityRemoved(GroupBase& group, Entity& entity, int, IComponent*) {
  if (wants(group, GroupEvent::Removed)) collect(entity);
}

void CollectorBase::clearCollectedEntities() {
  // Releasing can hand an entity back to its context, which never touches this set.
  collected_.drain([this](Entity& entity) { entity.release(this); });
}

std::string CollectorBase::toString() const {
  std::string out = "Collector(";
  for (size_t i = 0; i < groups_.size(); ++i) {
    if (i) out += ", ";
    out += groups_[i].first->toString();
  }
  return out + ")";
}

}  // namespace ecs
