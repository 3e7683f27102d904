#pragma once
// Saving and loading of an entity's savable components as one JSON record under its
// DataKey in the preference store.
#include "game/generated/contexts.h"

namespace game {

// Writes the record of every entity on which SaveData was set.
class SaveDataSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit SaveDataSystem(Contexts& contexts);

  // The record text: savable components in index order, compact JSON.
  static std::string recordOf(const GameEntity& entity);

 protected:
  bool filter(GameEntity& entity) override;
  void act(std::vector<GameEntity*>& entities) override;
};

// Reads the record of every entity on which LoadData was set and adds its components.
// A record that cannot be applied is kept under "<key>.corrupt", undone, and reported as a
// failed load, so start-up makes defaults instead of stalling.
class LoadDataSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LoadDataSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override;
  void act(std::vector<GameEntity*>& entities) override;

 private:
  void load(GameEntity& entity);
};

class DataStorageGroupSystems : public ecs::Systems {
 public:
  explicit DataStorageGroupSystems(Contexts& contexts);
};

}  // namespace game
