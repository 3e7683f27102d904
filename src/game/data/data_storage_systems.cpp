/*
 * Turns an entity's savable components into one JSON record in the preference store and back
 * again. Extra records wait in a queue held by the current runtime; setting SaveData on an entity
 * makes SaveDataSystem drain that queue and write it with the entities' records as one batch.
 * LoadDataSystem works the other way: it parses the text, matches member names to component types
 * and adds the components, then sets a failed or a successful trigger on the entity. A damaged
 * record is rolled back and copied aside before the failure is announced.
 */
#include "game/data/data_storage_systems.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/json_parse.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime.h"
#include "game/config/dbg.h"
#include "game/core/faults.h"
#include "game/data/savable.h"

namespace game {

using ordered_json = nlohmann::ordered_json;

namespace {
struct WaitingRecords {
  std::vector<engine::PreferenceWrite> writes;
};
std::vector<engine::PreferenceWrite>& waiting() {
  return engine::Runtime::current().state<WaitingRecords>().writes;
}
}  // namespace

// The last write for a key wins: a reward kept and then paid before the next save leaves just the
// removal in the queue. The erase has to come first, because the key is moved from in the line
// after it.
void SavedRecords::write(GameEntity& with, std::string key, std::optional<std::string> text) {
  std::vector<engine::PreferenceWrite>& writes = waiting();
  std::erase_if(writes, [&](const engine::PreferenceWrite& w) { return w.key == key; });
  writes.push_back({std::move(key), std::move(text)});
  // The queue is drained by a save, so `with` needs a DataKey; without one the filter turns it
  // away and the text goes on waiting.
  with.systemTriggerSaveData(true);
}

// The exchange leaves an empty queue behind, so no record is handed over twice.
std::vector<engine::PreferenceWrite> SavedRecords::take() {
  return std::exchange(waiting(), {});
}

void SavedRecords::drop() {
  waiting().clear();
}

SaveDataSystem::SaveDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::SaveData()) {}

bool SaveDataSystem::filter(GameEntity& entity) {
  return entity.hasDataKey();
}

// Members are named by the component's full type name, which is what load() looks up. The visit
// keeps the field's own type, so an int becomes a number and a bool becomes true or false.
std::string SaveDataSystem::recordOf(const GameEntity& entity) {
  ordered_json record = ordered_json::object();
  const auto& types = GameComponentsLookup::componentTypes;
  for (int index : entity.getComponentIndices()) {
    if (auto* savable = dynamic_cast<const ISavebleData*>(&entity.getComponent(index))) {
      record[types[static_cast<size_t>(index)]->fullTypeName] =
          std::visit([](auto v) { return ordered_json(v); }, savable->GetValue());
    }
  }
  return record.dump();
}

void SaveDataSystem::act(std::vector<GameEntity*>& entities) {
  std::vector<engine::PreferenceWrite> writes = SavedRecords::take();
  for (GameEntity* entity : entities)
    writes.push_back({entity->dataKey().value, recordOf(*entity)});
  try {
    engine::Prefs::store().writeAll(writes);
  } catch (const std::exception& error) {
    // The batch failed as a whole, so each key in it is reported, and the return skips the log
    // lines that claim a save.
    for (const engine::PreferenceWrite& write : writes)
      Faults::report(FaultKind::Save,
                     "the record '" + write.key + "' was not written: " + error.what());
    return;
  }
  for (GameEntity* entity : entities) Dbg::Log("Данные: " + entity->dataKey().value + " сохранены");
}

LoadDataSystem::LoadDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LoadData()) {}

bool LoadDataSystem::filter(GameEntity& entity) {
  return entity.hasDataKey();
}

void LoadDataSystem::act(std::vector<GameEntity*>& entities) {
  for (GameEntity* entity : entities) load(*entity);
}

namespace {
// Every damaged record is kept: the first under "<key>.corrupt", later ones under
// "<key>.corrupt.2", ".3"... Returns what happened to it, for the log.
std::string keepCorruptCopy(const std::string& key, const std::string& text) {
  try {
    std::string copy = key + ".corrupt";
    // With ".corrupt" and ".corrupt.2" taken, n reaches 3 and ".corrupt.3" is free, so earlier
    // copies are not overwritten.
    for (int n = 2; engine::Prefs::HasKey(copy); ++n) copy = key + ".corrupt." + std::to_string(n);
    engine::Prefs::SetString(copy, text);
    return "its text is kept under '" + copy + "'";
  } catch (const std::exception& error) {
    return std::string("its text could not be kept: ") + error.what();
  }
}
}  // namespace

void LoadDataSystem::load(GameEntity& entity) {
  const std::string key = entity.dataKey().value;
  const std::string text = engine::Prefs::GetString(key);
  // An empty text counts as no record: the load fails without a corrupt copy.
  if (text.empty()) {
    Dbg::Log("LoadDataSystem файл с данными не найден");
    entity.systemTriggerLoadingDataFailed(true);
    return;
  }
  // Components are added while the members are still being read, so their indices are noted for
  // the rollback.
  std::vector<int> added;
  std::string mended;
  try {
    ordered_json record = engine::parseJson<ordered_json>(text);
    if (!record.is_object()) throw std::invalid_argument("the record is not a JSON object");
    const auto& types = GameComponentsLookup::componentTypes;
    const int count = static_cast<int>(GameComponentsLookup::componentNames.size());
    for (auto& [name, value] : record.items()) {
      // A member whose name matches no component type is passed over without an error.
      for (int index = 0; index < count; ++index) {
        if (types[static_cast<size_t>(index)]->fullTypeName != name) continue;
        // The component is filled while still detached, so a value that cannot be converted never
        // reaches the entity.
        std::unique_ptr<ecs::IComponent> component = entity.context().createFreshComponent(index);
        auto* savable = dynamic_cast<ISavebleData*>(component.get());
        if (!savable)
          throw std::invalid_argument("member " + name + " names a component that is not saved");
        try {
          savable->SetValue(value);
        } catch (const BelowLeastValue& low) {
          // BelowLeastValue is an invalid_argument, so it must be caught ahead of the general
          // handler, which would reject the whole record. For -3 with a least value of 0, the
          // component takes 0 and loading goes on.
          savable->SetValue(nlohmann::json(low.least));
          mended += fmt::format("{0}{1}: {2}, {3} is taken", mended.empty() ? "" : "; ", name,
                                low.what(), low.least);
        } catch (const std::exception& error) {
          throw std::invalid_argument("member " + name + ": " + error.what());
        }
        // Thrown before the index is noted, so the rollback leaves a component alone that was
        // there before this load.
        if (entity.hasComponent(index))
          throw std::invalid_argument("member " + name + ": the entity already has it");
        entity.addComponent(index, std::move(component));
        added.push_back(index);
      }
    }
  } catch (const std::exception& error) {
    // Undo what this record added, keep its text for inspection, and fall back to defaults.
    for (int index : added) entity.removeComponent(index);
    // The copy is made before the failed trigger is set, since defaults saved afterwards would
    // replace the text under this key.
    std::string kept = keepCorruptCopy(key, text);
    Dbg::LogError("LoadDataSystem: the record under '" + key +
                  "' cannot be loaded: " + error.what() + "; " + kept);
    entity.systemTriggerLoadingDataFailed(true);
    return;
  }
  entity.systemTriggerLoadingDatasuccessful(true);
  Dbg::Log("LoadDataSystem Данные: " + key + " загружены ");
  if (!mended.empty()) {
    Dbg::LogWarning("LoadDataSystem: the record under '" + key + "' was mended (" + mended +
                    "); the rest of it is kept");
    // Stores the mended values, so that the next load does not find the same low ones.
    entity.systemTriggerSaveData(true);
  }
}

void clearSavedData() {
  // Must go too, or the next save would put the waiting records into the emptied store.
  SavedRecords::drop();
  engine::Prefs::DeleteAll();
  // The game scene starts again; its start-up makes the defaults and saves them. (A scene
  // loaded by its path, as tests do, has no build index to load again.)
  const int scene = engine::Runtime::current().currentSceneIndex();
  if (scene >= 0) engine::SceneManager::LoadScene(scene);
}

DataStorageGroupSystems::DataStorageGroupSystems(Contexts& contexts) {
  add<LoadDataSystem>(contexts);
  add<SaveDataSystem>(contexts);
}

}  // namespace game
