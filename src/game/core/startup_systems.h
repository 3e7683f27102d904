#pragma once
// Start-up: the unique entities, the player's data load, and the first main menu.
#include "game/generated/contexts.h"

namespace game {

// Its constructor creates the unique entities; its initialize phase requests the load of
// the player's data.
class InitializeGameSystem : public ecs::IInitializeSystem {
 public:
  explicit InitializeGameSystem(Contexts& contexts);
  void initialize() override {
    StartLoadPlayerData();
    StartLoadStoreData();
  }
  void StartLoadPlayerData();
  // The catalogues' keys, one entity per configured item, and the load of every record.
  void StartLoadStoreData();

 private:
  Contexts& contexts_;
};

// First start: the player gets level 0, money 0 and total score 0, saved a frame later.
class PlayerDataLoadFailedSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit PlayerDataLoadFailedSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.isStaticCurrentPlayerData(); }
  void act(std::vector<GameEntity*>& entities) override;
};

// The player's data is ready: show the main menu and load the first level.
class PlayerDataLoadCompleteSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit PlayerDataLoadCompleteSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.isStaticCurrentPlayerData(); }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

}  // namespace game
