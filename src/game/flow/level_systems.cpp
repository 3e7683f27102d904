#include "game/flow/level_systems.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "engine/prefab.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/config/config.h"
#include "game/config/dbg.h"
#include "game/core/faults.h"
#include "game/data/savable.h"
#include "game/flow/state_transition_systems.h"
#include "game/level/level_info.h"
#include "game/level/pan_scripts.h"
#include "game/level/shared_state.h"

namespace game {

LoadGameLevelSystem::LoadGameLevelSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LevelLoadRequest()),
      contexts_(contexts) {}

void LoadGameLevelSystem::act(std::vector<GameEntity*>&) {
  try {
    load();
  } catch (const std::exception& error) {
    // No level to play: tell the player and go back to the main menu, which a window
    // shows with the notice and a headless run ends on.
    GameEntity* level = contexts_.game.currentGameLevelEntity();
    if (level->hasLevelLoadRequest()) level->RemoveLevelLoadRequest();
    // PLAY retries this level (startGameOrRetryLevelLoad), also when it was the next one.
    if (failedIndex_) level->ReplaceLevelIndex(*failedIndex_);
    Faults::report(FaultKind::Level, error.what());
    contexts_.game.currentGameEntity()->isGameStarted(false);
    contexts_.state.appStateEntity()->transitionMainMenu(true);
  }
}

void LoadGameLevelSystem::load() {
  failedIndex_.reset();
  GameContext& game = contexts_.game;
  GameEntity* level = game.currentGameLevelEntity();
  level->ReplaceLevelScore(0);
  bool drawnAtRandom = false;  // a reload repeats the draw of the template it reloads
  if (level->hasLevelObject()) {
    if (engine::GameObject* old = level->levelObject().value.get()) {
      if (const auto* info = old->getComponent<LevelInfo>()) drawnAtRandom = info->drawnAtRandom;
      old->scene().destroy(*old);
    }
  }
  if (!level->hasLevelIndex()) level->AddLevelIndex(0);

  int index = level->levelIndex().value;
  const auto& levels = RootConfig::Instance().levelStorage->Levels;
  const int count = static_cast<int>(levels.size());
  const int playerLevel = game.currentPlayerDataEntity()->playerGameLevel().value;
  const bool advance = level->levelLoadRequest().value;
  if (advance) {
    drawnAtRandom = playerLevel >= count;
    index = drawnAtRandom ? engine::Random::Range(0, count) : playerLevel;
  }
  if (index < 0 || index >= count) {
    throw std::out_of_range(fmt::format(
        "LoadGameLevelSystem: level index {} is outside the {} configured levels", index, count));
  }

  failedIndex_ = index;
  auto prefab =
      engine::Resources::current().load<engine::Prefab>(levels[static_cast<size_t>(index)]);
  engine::GameObject& clone = engine::Scene::current().instantiate(*prefab);
  if (auto* info = clone.getComponent<LevelInfo>()) info->drawnAtRandom = drawnAtRandom;

  levelPlay().worldMove.isStartMoving = false;
  levelPlay().scoreCounter.isFinish = false;
  levelPlay().scoreCounter.score = 1;
  engine::Time::setTimeScale(LevelTimeScale::kPlay);

  level->ReplaceLevelObject(engine::Handle<engine::GameObject>(clone));
  level->ReplaceLevelIndex(index);
  level->RemoveLevelLoadRequest();
  failedIndex_.reset();
  Faults::resolve(FaultKind::Level);
  Dbg::LogYellow(fmt::format("Уровень: {0} с индексом: {1} загружен. Player level = {2}",
                             prefab->name(), index, playerLevel));
}

RestartGameLevelSystem::RestartGameLevelSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LevelRestartRequest()),
      contexts_(contexts) {}

void RestartGameLevelSystem::act(std::vector<GameEntity*>& entities) {
  for (size_t i = 0; i < entities.size(); ++i) {
    GameEntity* level = contexts_.game.currentGameLevelEntity();
    level->ReplaceLevelScore(0);
    level->ReplaceLevelLoadRequest(false);
    Dbg::LogYellow(fmt::format("Уровень с индексом: {0}  перезагружен", level->levelIndex().value));
  }
}

GiveMoneyRewardToPlayerSystem::GiveMoneyRewardToPlayerSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::MoneyRewardRequest()),
      contexts_(contexts) {}

void GiveMoneyRewardToPlayerSystem::act(std::vector<GameEntity*>& entities) {
  GameEntity* player = contexts_.game.currentPlayerDataEntity();
  for (GameEntity* entity : entities) {
    player->ReplacePlayerMoney(
        saturatingAdd(player->playerMoney().value, entity->moneyReward().value));
    player->systemTriggerSaveData(true);
  }
}

float LevelProgressSystem::progress(float startTravel, float remaining) {
  if (startTravel <= 0) return remaining <= 0 ? 1.0f : 0.0f;
  return std::clamp(1.0f - remaining / startTravel, 0.0f, 1.0f);
}

void LevelProgressSystem::execute() {
  GameEntity* level = contexts_.game.currentGameLevelEntity();
  if (!level || !level->hasLevelObject()) return;
  const engine::GameObject* object = level->levelObject().value.get();
  if (!object) return;
  const float remaining = remainingTravel(*object);
  if (object->creationIndex() != levelCreation_) {  // a level loaded or reloaded: it starts empty
    levelCreation_ = object->creationIndex();
    startTravel_ = remaining;
  }
  const float value = progress(startTravel_, remaining);
  if (!level->hasLevelProgress() || level->levelProgress().value != value)
    level->ReplaceLevelProgress(value);
}

bool levelInScene(Contexts& contexts) {
  GameEntity* level = contexts.game.currentGameLevelEntity();
  return level && level->hasLevelObject() && level->levelObject().value.get();
}

void startGameOrRetryLevelLoad(Contexts& contexts) {
  GameEntity* level = contexts.game.currentGameLevelEntity();
  if (levelInScene(contexts) || !level) {
    contexts.state.appStateEntity()->transitionGame(true);
  } else if (!level->hasLevelLoadRequest()) {
    Dbg::Log(fmt::format("Loading level {0} again",
                         level->hasLevelIndex() ? level->levelIndex().value : 0));
    level->AddLevelLoadRequest(false);
  }
}

GameLoopGroupSystems::GameLoopGroupSystems(Contexts& contexts) {
  add<GameLoopExecuteSystem>(contexts);
  add<GameStateTransitionGroupSystems>(contexts);
  add<LoadGameLevelSystem>(contexts);
  add<RestartGameLevelSystem>(contexts);
  add<LevelProgressSystem>(contexts);
}

}  // namespace game
