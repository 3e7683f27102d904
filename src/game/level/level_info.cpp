/*
 * Registers a level's descriptive fields and reads its difficulty from the root object, giving an
 * empty label when there is no LevelInfo.
 */
#include "game/level/level_info.h"

#include "engine/object.h"

namespace game {

void registerLevelInfoTypes(engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, LevelInfo, ENGINE_FIELD(levelDifficulty), ENGINE_FIELD(curvePlace));
}

std::string levelDifficulty(const engine::GameObject& level) {
  const auto* info = level.getComponent<LevelInfo>();
  return info ? info->levelDifficulty : std::string();
}

}  // namespace game
