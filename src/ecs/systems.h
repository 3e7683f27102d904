#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ecs/context.h"

namespace ecs {

// A system takes part in the phases whose interfaces it implements.
class ISystem {
 public:
  virtual ~ISystem() = default;
};
class IInitializeSystem : public virtual ISystem {
 public:
  virtual void initialize() = 0;
};
class IExecuteSystem : public virtual ISystem {
 public:
  virtual void execute() = 0;
};
class ICleanupSystem : public virtual ISystem {
 public:
  virtual void cleanup() = 0;
};
class ITearDownSystem : public virtual ISystem {
 public:
  virtual void tearDown() = 0;
};

// An ordered list of systems, itself a member of all four phases. Each phase runs over
// the members that take part in it, in the order they were added.
class Systems : public IInitializeSystem,
                public IExecuteSystem,
                public ICleanupSystem,
                public ITearDownSystem {
 public:
  Systems& add(std::unique_ptr<ISystem> system);
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    add(std::move(system));
    return ref;
  }

  void initialize() override;
  void execute() override;
  void cleanup() override;
  void tearDown() override;

  const std::vector<std::unique_ptr<ISystem>>& members() const { return members_; }

 private:
  std::vector<std::unique_ptr<ISystem>> members_;
  std::vector<IInitializeSystem*> initializeSystems_;
  std::vector<IExecuteSystem*> executeSystems_;
  std::vector<ICleanupSystem*> cleanupSystems_;
  std::vector<ITearDownSystem*> tearDownSystems_;
};

// An execute system over a collector made once, at construction. Each run keeps the
// collected entities that pass the filter now, holds them, clears the collector, acts
// once on the kept list, and releases them again, also when the action throws.
class ReactiveSystemBase : public IExecuteSystem {
 public:
  explicit ReactiveSystemBase(std::unique_ptr<CollectorBase> collector);
  ~ReactiveSystemBase() override;

  void activate() { collector_->activate(); }
  void deactivate() { collector_->deactivate(); }
  void clear() { collector_->clearCollectedEntities(); }
  CollectorBase& collector() { return *collector_; }

 protected:
  template <class TEntity>
  void releaseAll(std::vector<TEntity*>& kept) {
    for (TEntity* entity : kept) entity->release(this);
    kept.clear();
  }
  const void* owner() const { return this; }

 private:
  std::unique_ptr<CollectorBase> collector_;
};

template <class TEntity>
class ReactiveSystem : public ReactiveSystemBase {
 public:
  ReactiveSystem(Context<TEntity>& context, std::vector<TriggerOnEvent> triggers)
      : ReactiveSystemBase(context.createCollector(std::move(triggers))) {}
  ReactiveSystem(Context<TEntity>& context, const Matcher& matcher,
                 GroupEvent event = GroupEvent::Added)
      : ReactiveSystemBase(context.createCollector(matcher, event)) {}

  void execute() final {
    CollectorBase& source = collector();
    if (source.empty()) return;
    // A run started from inside the action finds no spare list and makes its own.
    std::vector<TEntity*> kept = std::move(spare_);
    kept.clear();
    source.handOver(kept, owner(), [this](TEntity& entity) { return filter(entity); });
    struct ReleaseGuard {
      ReactiveSystem* self;
      std::vector<TEntity*>& kept;
      ~ReleaseGuard() {
        self->releaseAll(kept);
        if (kept.capacity() > self->spare_.capacity()) self->spare_ = std::move(kept);
      }
    } guard{this, kept};
    if (!kept.empty()) act(kept);
  }

 protected:
  // Tested on each collected entity when the system runs.
  virtual bool filter(TEntity& entity) = 0;
  // The action, called once per run with the kept entities in collected order.
  virtual void act(std::vector<TEntity*>& entities) = 0;

 private:
  std::vector<TEntity*> spare_;
};

}  // namespace ecs
