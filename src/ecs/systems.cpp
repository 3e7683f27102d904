/*
 * Files each added system under the phases it implements, so a phase run is a walk over one list
 * in the order of adding.
 */
#include "ecs/systems.h"

namespace ecs {

Systems& Systems::add(std::unique_ptr<ISystem> system) {
  ISystem* raw = system.get();
  // The casts are independent: a system with several interfaces enters several lists, and a nested
  // Systems enters all four. These pointers don't own; members_ keeps the object alive.
  if (auto* s = dynamic_cast<IInitializeSystem*>(raw)) initializeSystems_.push_back(s);
  if (auto* s = dynamic_cast<IExecuteSystem*>(raw)) executeSystems_.push_back(s);
  if (auto* s = dynamic_cast<ICleanupSystem*>(raw)) cleanupSystems_.push_back(s);
  if (auto* s = dynamic_cast<ITearDownSystem*>(raw)) tearDownSystems_.push_back(s);
  members_.push_back(std::move(system));
  return *this;
}

void Systems::initialize() {
  for (auto* s : initializeSystems_) s->initialize();
}
void Systems::execute() {
  for (auto* s : executeSystems_) s->execute();
}
void Systems::cleanup() {
  for (auto* s : cleanupSystems_) s->cleanup();
}
void Systems::tearDown() {
  for (auto* s : tearDownSystems_) s->tearDown();
}

ReactiveSystemBase::ReactiveSystemBase(std::unique_ptr<CollectorBase> collector)
    : collector_(std::move(collector)) {}

ReactiveSystemBase::~ReactiveSystemBase() = default;

}  // namespace ecs
