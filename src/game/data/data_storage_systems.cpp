/*
 * Moves entity components to and from JSON text in the preferences, one record per data key. Both
 * systems react to a trigger component on an entity that has a key. Saving writes the components
 * that implement ISavebleData under their full type names; loading looks those names up again,
 * attaches the components and reports the outcome as a success or failure trigger for other
 * systems. A load either applies completely or leaves the entity without the components it had
 * added.
 */
#include "game/data/data_storage_systems.h"

#include <nlohmann/json.hpp>

#include "engine/json_parse.h"
#include "engine/prefs/prefs.h"
#include "game/config/dbg.h"
#include "game/core/faults.h"

namespace game {

using ordered_json = nlohmann::ordered_json;

SaveDataSystem::SaveDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::SaveData()) {}

// act() reads dataKey() unchecked, so an entity without a key must be dropped here.
bool SaveDataSystem::filter(GameEntity& entity) {
  return entity.hasDataKey();
}

std::string SaveDataSystem::recordOf(const GameEntity& entity) {
  ordered_json record = ordered_json::object();
  const auto& types = GameComponentsLookup::componentTypes;
  for (int index : entity.getComponentIndices()) {
    // Components that do not implement the interface, such as the triggers' own markers if they
    // lack it, stay out of the record.
    if (auto* savable = dynamic_cast<const ISavebleData*>(&entity.getComponent(index))) {
      record[types[static_cast<size_t>(index)]->fullTypeName] =
          std::visit([](auto v) { return ordered_json(v); }, savable->GetValue());
    }
  }
  return record.dump();
}

void SaveDataSystem::act(std::vector<GameEntity*>& entities) {
  for (GameEntity* entity : entities) {
    const std::string& key = entity->dataKey().value;
    // The try block sits inside the loop so that one failed write does not stop the remaining
    // entities from being saved.
    try {
      engine::Prefs::SetString(key, recordOf(*entity));
    } catch (const std::exception& error) {
      Faults::report(FaultKind::Save, "the record '" + key + "' was not written: " + error.what());
      continue;
    }
    Dbg::Log("Данные: " + key + " сохранены");
  }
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
    // Looks for the first free name: with ".corrupt" and ".corrupt.2" taken, n reaches 3 and the
    // text goes under ".corrupt.3".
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
  // Empty text counts as no record, so it takes the failure path without a corrupt copy. The text
  // "{}" is different: it loads successfully and adds nothing.
  if (text.empty()) {
    Dbg::Log("LoadDataSystem файл с данными не найден");
    entity.systemTriggerLoadingDataFailed(true);
    return;
  }
  // Indices attached by this load, so that the handler below can remove exactly those.
  std::vector<int> added;
  try {
    ordered_json record = engine::parseJson<ordered_json>(text);
    if (!record.is_object()) throw std::invalid_argument("the record is not a JSON object");
    const auto& types = GameComponentsLookup::componentTypes;
    const int count = static_cast<int>(GameComponentsLookup::componentNames.size());
    for (auto& [name, value] : record.items()) {
      for (int index = 0; index < count; ++index) {
        // A name that matches no component type is passed over and does not fail the load.
        if (types[static_cast<size_t>(index)]->fullTypeName != name) continue;
        std::unique_ptr<ecs::IComponent> component = entity.context().createFreshComponent(index);
        auto* savable = dynamic_cast<ISavebleData*>(component.get());
        if (!savable)
          throw std::invalid_argument("member " + name + " names a component that is not saved");
        try {
          // The value is set before the component is attached, so a rejected value never reaches
          // the entity.
          savable->SetValue(value);
        } catch (const std::exception& error) {
          throw std::invalid_argument("member " + name + ": " + error.what());
        }
        if (entity.hasComponent(index))
          throw std::invalid_argument("member " + name + ": the entity already has it");
        entity.addComponent(index, std::move(component));
        added.push_back(index);
      }
    }
  } catch (const std::exception& error) {
    // Undo what this record added, keep its text for inspection, and fall back to defaults.
    for (int index : added) entity.removeComponent(index);
    // Copied before the failure trigger is set, since the reaction may save defaults under the
    // same key, as PlayerDataLoadFailedSystem does.
    std::string kept = keepCorruptCopy(key, text);
    Dbg::LogError("LoadDataSystem: the record under '" + key +
                  "' cannot be loaded: " + error.what() + "; " + kept);
    entity.systemTriggerLoadingDataFailed(true);
    return;
  }
  entity.systemTriggerLoadingDatasuccessful(true);
  Dbg::Log("LoadDataSystem Данные: " + key + " загружены ");
}

DataStorageGroupSystems::DataStorageGroupSystems(Contexts& contexts) {
  // Loading runs first, so an entity with both triggers has its record read before it is
  // overwritten.
  add<LoadDataSystem>(contexts);
  add<SaveDataSystem>(contexts);
}

}  // namespace game
