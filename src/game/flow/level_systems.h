#pragma once
// The level lifecycle: cloning the configured level templates, reloading them, and paying
// the money reward.
#include <cstdint>
#include <optional>
#include <string>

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
  std::optional<int> failedIndex_;  // the index being loaded, until it has loaded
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

// The money of a won level while it is not paid: the victory saves the level at once, the
// money only with CONTINUE or the ad. It is kept under "<player key>.unpaidReward" (a JSON
// integer) with the level's save and removed with the payment's, so that a game that dies on
// the victory screen pays it (without the multiplier) at the next start, once.
struct UnpaidReward {
  static std::string keyOf(const GameEntity& player);
  static void keep(GameEntity& player, int reward);
  static void paid(GameEntity& player);
  // At start, once the player's data is ready: pays what the last run left unpaid.
  static void payLeftOver(GameEntity& player);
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

// Writes `LevelProgress` (0 at the start, 1 at the finish) from how far the level's world has
// travelled towards its final stop point; the travel left when the level appeared is the whole.
class LevelProgressSystem : public ecs::IExecuteSystem {
 public:
  explicit LevelProgressSystem(Contexts& contexts) : contexts_(contexts) {}
  void execute() override;

  // The share of `startTravel` covered with `remaining` left, within [0, 1].
  static float progress(float startTravel, float remaining);

 private:
  Contexts& contexts_;
  uint64_t levelCreation_ = ~uint64_t(0);  // creation index of the level startTravel_ is of
  float startTravel_ = 0;
};

// True when the current level's object is in the scene (its load did not fail).
bool levelInScene(Contexts& contexts);
// What PLAY does: start the game on the level in the scene. With none there (its load
// failed) it asks for that level again instead, so that no game starts in an empty world;
// the menu stays, and a second failure shows its notice again.
void startGameOrRetryLevelLoad(Contexts& contexts);

class GameLoopGroupSystems : public ecs::Systems {
 public:
  explicit GameLoopGroupSystems(Contexts& contexts);
};

}  // namespace game
