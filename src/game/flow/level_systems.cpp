/*
 * Puts a level into the scene, restarts it, pays its money and measures how far it has been
 * played. Requests are components: a restart becomes a LevelLoadRequest of false, and
 * LoadGameLevelSystem answers a request by destroying the old object, choosing an index and
 * cloning a template. The new object's creation index then tells LevelProgressSystem to measure
 * afresh. When a load fails, the request is cleared and the main menu returns, from where
 * startGameOrRetryLevelLoad can ask again. Payments and the unpaid reward's record go through the
 * player's save, so both change together.
 */
#include "game/flow/level_systems.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "engine/json_parse.h"
#include "engine/physics/world.h"
#include "engine/prefab.h"
#include "engine/prefs/prefs.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/config/config.h"
#include "game/config/dbg.h"
#include "game/core/faults.h"
#include "game/data/data_storage_systems.h"
#include "game/data/savable.h"
#include "game/flow/state_transition_systems.h"
#include "game/level/gate.h"
#include "game/level/level_info.h"
#include "game/level/shared_state.h"
#include "game/level/world.h"
#include "game/levelgen/daily.h"

namespace game {

LoadGameLevelSystem::LoadGameLevelSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LevelLoadRequest()),
      contexts_(contexts) {}

// The entity list is ignored: load() works on the one current level entity, so several requests
// collected together lead to one load.
void LoadGameLevelSystem::act(std::vector<GameEntity*>&) {
  try {
    load();
  } catch (const std::exception& error) {
    // No level to play: tell the player and go back to the main menu, which a window
    // shows with the notice and a headless run ends on.
    GameEntity* level = contexts_.game.currentGameLevelEntity();
    // load() removes the request only on success. Left in place, it would keep
    // startGameOrRetryLevelLoad from asking again.
    if (level->hasLevelLoadRequest()) level->RemoveLevelLoadRequest();
    // PLAY retries this level (startGameOrRetryLevelLoad), also when it was the next one.
    if (failedIndex_) level->ReplaceLevelIndex(*failedIndex_);
    Faults::report(FaultKind::Level, error.what());
    contexts_.game.currentGameEntity()->isGameStarted(false);
    contexts_.state.appStateEntity()->transitionMainMenu(true);
  }
}

namespace {

// Walks up each component's base types, so a type derived from Collider counts as well; the break
// counts a component once. Children are added by recursion.
size_t collidersIn(const engine::TemplateNode& node) {
  size_t count = 0;
  for (const engine::TemplateComponent& component : node.components)
    for (const engine::ComponentType* type = component.type; type; type = type->base())
      if (type->name() == "Collider") {
        ++count;
        break;
      }
  for (const engine::TemplateNode& child : node.children) count += collidersIn(child);
  return count;
}

// A level whose colliders and the balls of a full pan do not fit in the physics world would
// fail every step; it is refused before it is made.
void checkLevelFitsThePhysics(const engine::Prefab& level, int index) {
  // Room for the balls is set aside first: with 1000 objects and 200 balls, say, a level could
  // have 800 colliders, and exactly 800 would still pass.
  constexpr size_t kRoom =
      engine::physics::World::kMostObjects - MultiplySphere::maxValueSphereOnScene;
  size_t colliders = 0;
  for (const engine::TemplateNode& root : level.objectTemplate().roots)
    colliders += collidersIn(root);
  if (colliders > kRoom)
    throw std::length_error(fmt::format(
        "level {0} {1} ({2}) has {3} colliders; the physics world holds {4} objects, {5} of them "
        "for a level beside the {6} balls of a full pan",
        index, level.name(), level.path(), colliders, engine::physics::World::kMostObjects, kRoom,
        MultiplySphere::maxValueSphereOnScene));
}

}  // namespace

// Steps that can refuse the level come before the clone is made, and the request is removed near
// the end, so an exception leaves act() a request to clear. The old object is already gone by
// then, which is how levelInScene can tell that a load failed.
void LoadGameLevelSystem::load() {
  // Forgets an earlier failure, so that an exception before an index is chosen does not bring back
  // a stale one.
  failedIndex_.reset();
  GameContext& game = contexts_.game;
  GameEntity* level = game.currentGameLevelEntity();
  level->ReplaceLevelScore(0);
  bool drawnAtRandom = false;  // a reload repeats the draw of the template it reloads
  if (level->hasLevelObject()) {
    if (engine::GameObject* old = level->levelObject().value.get()) {
      // Read before the destroy, because the flag lives on the old object.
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
    // With 10 levels, player level 3 takes index 3, while player level 10 or more draws one at
    // random. A reload skips this and keeps the entity's index.
    drawnAtRandom = playerLevel >= count;
    index = drawnAtRandom ? engine::Random::Range(0, count) : playerLevel;
  }
  // Also catches an empty level list, for which no index is valid.
  if (index < 0 || index >= count) {
    throw std::out_of_range(fmt::format(
        "LoadGameLevelSystem: level index {} is outside the {} configured levels", index, count));
  }

  // Set after the range check, so a retry is never given an index outside the list. A failure from
  // here on makes act() store this index on the level.
  failedIndex_ = index;
  // A generated level (the day's, or one under validation) takes the configured one's place.
  const GeneratedLevelSlot& generated = generatedLevelSlot();
  auto prefab =
      generated.active && generated.prefab
          ? generated.prefab
          : engine::Resources::current().load<engine::Prefab>(levels[static_cast<size_t>(index)]);
  checkLevelFitsThePhysics(*prefab, index);
  engine::GameObject& clone = engine::Scene::current().instantiate(*prefab);
  // Kept on the clone, where the next reload finds it.
  if (auto* info = clone.getComponent<LevelInfo>()) info->drawnAtRandom = drawnAtRandom;

  // This play state is shared and outlives the level object, so what the previous level left in it
  // is reset here, the time scale included.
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
    // False means the same index again, without advancing. Replacing copes with a request that is
    // already there, so repeated restarts merge into one load.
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
    // The balance is read anew for each entity, so rewards add up: 100 with rewards of 20 and 30
    // becomes 120, then 150.
    player->ReplacePlayerMoney(
        addMoney(player->playerMoney().value, entity->moneyReward().value, "a money reward"));
    player->systemTriggerSaveData(true);
    // Only a reward on the level entity settles the unpaid record; money from another entity
    // leaves it waiting. The removal is queued beside the save just requested, so the balance and
    // the removal are written together.
    if (entity->isStaticCurrentGameLevel()) UnpaidReward::paid(*player);
  }
}

std::string UnpaidReward::keyOf(const GameEntity& player) {
  return player.dataKey().value + ".unpaidReward";
}

void UnpaidReward::keep(GameEntity& player, int reward) {
  // No reward still clears the key, or an older level's amount would stay and be paid at the next
  // start.
  if (reward <= 0) {
    paid(player);
    return;
  }
  // The decimal text is a valid JSON integer, which payLeftOver parses back.
  SavedRecords::write(player, keyOf(player), std::to_string(reward));
}

void UnpaidReward::paid(GameEntity& player) {
  SavedRecords::write(player, keyOf(player), std::nullopt);
}

void UnpaidReward::payLeftOver(GameEntity& player) {
  const std::string key = keyOf(player);
  int reward = 0;
  try {
    const std::string text = engine::Prefs::GetString(key);
    if (text.empty()) return;
    // A negative amount throws BelowLeastValue and is dropped by the handler below, unlike a
    // component's value, which the load raises to its least.
    reward = savedInt(engine::parseJson<nlohmann::json>(text), 0);
  } catch (const std::exception& error) {
    Dbg::LogWarning("the unpaid reward under '" + key + "' cannot be read (" + error.what() +
                    "); it is dropped");
    paid(player);
    return;
  }
  player.ReplacePlayerMoney(addMoney(player.playerMoney().value, reward, "the unpaid reward"));
  // Queues the removal and requests the player's save, which also carries the new balance. A kill
  // before that save leaves the old balance and the record, so the reward is still paid once.
  paid(player);
  Dbg::Log(
      fmt::format("The money of the last won level, {0}, was not paid; it is paid now", reward));
}

// With 80 to travel and 20 left the result is 0.75. More left than at the start would be negative
// and is clamped to 0.
float LevelProgressSystem::progress(float startTravel, float remaining) {
  // Avoids dividing by zero for a level with no way to go, which counts as finished once nothing
  // remains.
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
    // Measured once per level object, so the first value is 1 - remaining / remaining, which is 0
    // for a positive distance.
    levelCreation_ = object->creationIndex();
    startTravel_ = remaining;
  }
  const float value = progress(startTravel_, remaining);
  // Replacing a component notifies the systems that react to it, so an unchanged value is not
  // written again.
  if (!level->hasLevelProgress() || level->levelProgress().value != value)
    level->ReplaceLevelProgress(value);
}

// A LevelObject component alone is not enough: its handle yields null once the object has been
// destroyed, as after a failed load.
bool levelInScene(Contexts& contexts) {
  GameEntity* level = contexts.game.currentGameLevelEntity();
  return level && level->hasLevelObject() && level->levelObject().value.get();
}

// With a request already pending, neither branch runs and the call does nothing, so pressing
// repeatedly does not stack loads.
void startGameOrRetryLevelLoad(Contexts& contexts) {
  GameEntity* level = contexts.game.currentGameLevelEntity();
  if (levelInScene(contexts) || !level) {
    contexts.state.appStateEntity()->transitionGame(true);
  } else if (!level->hasLevelLoadRequest()) {
    Dbg::Log(fmt::format("Loading level {0} again",
                         level->hasLevelIndex() ? level->levelIndex().value : 0));
    // False loads the index stored on the level, which is the one act() put there when the load
    // failed. Adding is allowed because the branch has just found no request.
    level->AddLevelLoadRequest(false);
  }
}

// The progress measurement is added behind the load system, which replaces the object it measures.
GameLoopGroupSystems::GameLoopGroupSystems(Contexts& contexts) {
  add<GameLoopExecuteSystem>(contexts);
  add<GameStateTransitionGroupSystems>(contexts);
  add<LoadGameLevelSystem>(contexts);
  add<RestartGameLevelSystem>(contexts);
  add<LevelProgressSystem>(contexts);
}

}  // namespace game
