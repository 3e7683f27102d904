#pragma once
// Saving and loading of an entity's savable components as one JSON record under its
// DataKey in the preference store.
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "game/generated/contexts.h"

namespace game {

// Records that belong to no component (the unpaid reward of a won level), written with an
// entity's save in the same transaction, so that a kill keeps both or neither.
class SavedRecords {
 public:
  // Writes `text` under `key` (no text: removes the key) with the next save, and asks for
  // `with`'s save.
  static void write(GameEntity& with, std::string key, std::optional<std::string> text);
  // What is waiting, handed over (the save takes it).
  static std::vector<engine::PreferenceWrite> take();
  // Forgets what is waiting (the saved data was cleared).
  static void drop();
};

// Writes the record of every entity on which SaveData was set, and the waiting
// SavedRecords, in one transaction: the saves one frame asks for land together or not at all.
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

// Deletes every saved record and loads the game scene again, so that the game goes on as
// from a first start: nothing held in memory is saved back over the cleared store.
void clearSavedData();

class DataStorageGroupSystems : public ecs::Systems {
 public:
  explicit DataStorageGroupSystems(Contexts& contexts);
};

}  // namespace game
