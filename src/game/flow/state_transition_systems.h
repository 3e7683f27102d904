#pragma once
// The application's transitions: each system carries out the game-side part of one
// request flag on the app-state entity.
#include "game/generated/contexts.h"

namespace game {

// A reactive system on one request flag of the app-state entity; acts once per run.
class StateTransitionSystem : public ecs::ReactiveSystem<StateEntity> {
 public:
  StateTransitionSystem(Contexts& contexts, const ecs::Matcher& flag);

 protected:
  bool filter(StateEntity&) override { return true; }
  void act(std::vector<StateEntity*>&) override { transition(); }
  virtual void transition() = 0;

  Contexts& contexts_;
};

class StartGameTransitionListenerSystem : public StateTransitionSystem {
 public:
  explicit StartGameTransitionListenerSystem(Contexts& contexts);
  void transition() override;
};

class VictoryTransitionListenerSystem : public StateTransitionSystem {
 public:
  explicit VictoryTransitionListenerSystem(Contexts& contexts);
  void transition() override;
};

class DefeatTransitionListenerSystem : public StateTransitionSystem {
 public:
  explicit DefeatTransitionListenerSystem(Contexts& contexts);
  void transition() override;
};

class RestartLevelTransitionListenerSystem : public StateTransitionSystem {
 public:
  explicit RestartLevelTransitionListenerSystem(Contexts& contexts);
  void transition() override;
};

class CompleteLevelTransitionListenerSystem : public StateTransitionSystem {
 public:
  explicit CompleteLevelTransitionListenerSystem(Contexts& contexts);
  void transition() override;
};

// The store screen opens through the Store change event; nothing else happens here.
class StoreTransitionListenerSystem : public StateTransitionSystem {
 public:
  explicit StoreTransitionListenerSystem(Contexts& contexts);
  void transition() override {}
};

class GameStateTransitionGroupSystems : public ecs::Systems {
 public:
  explicit GameStateTransitionGroupSystems(Contexts& contexts);
};

}  // namespace game
