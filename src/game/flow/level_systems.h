#pragma once
// The level lifecycle: cloning the configured level templates, reloading them, and paying
// the money reward.
#include "game/generated/contexts.h"

namespace game {

// First member of the game loop group; its frame step has nothing to do.
class GameLoopExecuteSystem : public ecs::IExecuteSystem {
 public:
  explicit GameLoopExecuteSystem(Contexts&) {}
  void execute() override {}
};

class LoadGameLevelSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LoadGameLevelSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity&) override { return true; }
  void act(std::vector<GameEntity*>&) override;

 private:
  void load();
  Contexts& contexts_;
};

class RestartGameLevelSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit RestartGameLevelSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity&) override { return true; }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class GiveMoneyRewardToPlayerSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit GiveMoneyRewardToPlayerSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.hasMoneyReward(); }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class GameLoopGroupSystems : public ecs::Systems {
 public:
  explicit GameLoopGroupSystems(Contexts& contexts);
};

}  // namespace game
