/*
 * Each listener here reacts to one request flag on the app-state entity and applies the result to
 * the game entities: the started flag, the player's progress, and the current level's reward and
 * reload requests. Victory only records what was earned; the money is requested later, by the
 * complete-level transition. Restart and complete both end by raising the main-menu transition.
 * The group at the end adds the listeners together with the ad callbacks, events and cleanup.
 */
#include "game/flow/state_transition_systems.h"

#include <fmt/format.h>

#include "game/ads/ad_reward_systems.h"
#include "game/config/dbg.h"
#include "game/data/savable.h"
#include "game/flow/level_systems.h"
#include "game/flow/publisher_analytics.h"
#include "game/level/shared_state.h"
#include "game/levelgen/daily.h"

namespace game {

StateTransitionSystem::StateTransitionSystem(Contexts& contexts, const ecs::Matcher& flag)
    : ecs::ReactiveSystem<StateEntity>(contexts.state, flag), contexts_(contexts) {}

StartGameTransitionListenerSystem::StartGameTransitionListenerSystem(Contexts& contexts)
    : StateTransitionSystem(contexts, StateMatcher::Game()) {}

void StartGameTransitionListenerSystem::transition() {
  GameContext& game = contexts_.game;
  // The stored value is one behind the reported one: a player at 4 is reported as starting level
  // 5.
  PublisherAnalytics::OnGameStarted(
      saturatingAdd(game.currentPlayerDataEntity()->playerGameLevel().value, 1));
  game.currentGameEntity()->isGameStarted(true);
}

VictoryTransitionListenerSystem::VictoryTransitionListenerSystem(Contexts& contexts)
    : StateTransitionSystem(contexts, StateMatcher::Victory()) {}

void VictoryTransitionListenerSystem::transition() {
  GameContext& game = contexts_.game;
  // Victory, defeat and restart each clear this flag, which only the start transition sets in
  // these systems.
  game.currentGameEntity()->isGameStarted(false);
  GameEntity* player = game.currentPlayerDataEntity();
  // Read once, so the daily record, the level's reward and score, the player's total and the
  // unpaid reward all get the same number.
  const int score = levelPlay().scoreCounter.score;
  // The day's level pays as any level but leaves the player's level where it is; the day is
  // marked as won instead.
  if (dailyLevel().playing) {
    DailyRecord::won(*player, dateText(dailyLevel().date()), score);
  } else {
    player->ReplacePlayerGameLevel(saturatingAdd(player->playerGameLevel().value, 1));
  }
  player->systemTriggerSaveData(true);
  GameEntity* level = game.currentGameLevelEntity();
  level->ReplaceMoneyReward(score);
  level->ReplaceLevelScore(score);
  player->ReplacePlayerTotalScore(saturatingAdd(player->playerTotalScore().value, score));
  UnpaidReward::keep(*player, score);
  // The score is read back from the component set above, so a score of 37 is reported as 37.0.
  PublisherAnalytics::OnGameFinished(true, static_cast<float>(level->levelScore().value));
  Dbg::LogYellow("Победа");
}

DefeatTransitionListenerSystem::DefeatTransitionListenerSystem(Contexts& contexts)
    : StateTransitionSystem(contexts, StateMatcher::Defeat()) {}

void DefeatTransitionListenerSystem::transition() {
  contexts_.game.currentGameEntity()->isGameStarted(false);
  // A defeat reports zero whatever the score counter holds, and changes neither the player's level
  // nor the total.
  PublisherAnalytics::OnGameFinished(false, 0.0f);
  Dbg::LogYellow("Поражение");
}

RestartLevelTransitionListenerSystem::RestartLevelTransitionListenerSystem(Contexts& contexts)
    : StateTransitionSystem(contexts, StateMatcher::RestartLevel()) {}

void RestartLevelTransitionListenerSystem::transition() {
  GameContext& game = contexts_.game;
  GameEntity* level = game.currentGameLevelEntity();
  Dbg::LogYellow(fmt::format("Перезагрузка уровня: {0}", level->levelIndex().value));
  // A restart leaves the player's level number and total score alone; it only marks the level
  // entity for reloading and sends the application to the main menu.
  level->isLevelRestartRequest(true);
  leaveDailyLevel();  // the reload brings the player's own level back
  game.currentGameEntity()->isGameStarted(false);
  contexts_.state.appStateEntity()->transitionMainMenu(true);
}

CompleteLevelTransitionListenerSystem::CompleteLevelTransitionListenerSystem(Contexts& contexts)
    : StateTransitionSystem(contexts, StateMatcher::CompleteLevelAndGetReward()) {}

void CompleteLevelTransitionListenerSystem::transition() {
  GameEntity* level = contexts_.game.currentGameLevelEntity();
  // Taken before the money is requested, so the log line at the end does not depend on the
  // component still holding the amount by then.
  const int reward = level->moneyReward().value;
  level->isMoneyRewardRequest(true);
  leaveDailyLevel();  // after the day's level, the player's own comes next
  // A restart in the frame before leaves its reload pending; advancing replaces it, where a
  // second add would fail after the money was requested and pay it twice.
  if (level->hasLevelLoadRequest()) {
    level->ReplaceLevelLoadRequest(true);
  } else {
    level->AddLevelLoadRequest(true);
  }
  contexts_.state.appStateEntity()->transitionMainMenu(true);
  Dbg::LogYellow(fmt::format("Завершение миссии и получение награды: {0}", reward));
}

StoreTransitionListenerSystem::StoreTransitionListenerSystem(Contexts& contexts)
    : StateTransitionSystem(contexts, StateMatcher::Store()) {}

GameStateTransitionGroupSystems::GameStateTransitionGroupSystems(Contexts& contexts) {
  // Transition listeners are added first, the event and cleanup systems last. Put a new listener
  // above those two, so that it meets its flag before cleanup does.
  add<StartGameTransitionListenerSystem>(contexts);
  add<VictoryTransitionListenerSystem>(contexts);
  add<DefeatTransitionListenerSystem>(contexts);
  add<RestartLevelTransitionListenerSystem>(contexts);
  add<CompleteLevelTransitionListenerSystem>(contexts);
  add<AdsRewardCallbackSuccessListenerSystem>(contexts);
  add<AdsRewardCallbackFailedListenerSystem>(contexts);
  add<StoreTransitionListenerSystem>(contexts);
  add<StateEventSystems>(contexts);
  add<StateCleanupSystems>(contexts);
}

}  // namespace game
