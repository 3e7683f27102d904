/*
 * Carries a rewarded ad from offer to payment through components on shared reward entities. Once
 * the ad service is initialised, each reward entity gets a show counter and an active state, which
 * must happen before the revival code can switch its offer off and on. A button press marks one
 * reward entity as waiting and requests a show on the rewarded ad entity. The result later arrives
 * as a component on a reward entity, and that entity's static flag selects the payment. A load of
 * the current level resets the revival count and reopens the offer.
 */
#include "game/ads/ad_reward_systems.h"

#include <fmt/format.h>

#include "game/config/config.h"
#include "game/config/dbg.h"
#include "game/data/savable.h"
#include "game/level/revival.h"
#include "game/level/shared_state.h"

namespace game {

namespace {

// The null and component checks run first, so a missing ad unit or one without a state counts as
// not ready.
bool rewardedAdReady(AdvertisementContext& advertisement) {
  AdvertisementEntity* unit = advertisement.rewardedAdEntity();
  return unit && unit->hasAdvertisementState() &&
         unit->advertisementState().value == AdvertisementState::Ready;
}

// The lost level goes on: balls on the pan, the clock running, the game screen open, and
// no second revival until the next level load.
void revive(Contexts& contexts, GameEntity& reward) {
  GameEntity& game = contexts.game.requireCurrentGameEntity();
  // This also makes a repeated result harmless, because the first revival sets the flag again
  // below.
  if (game.isGameStarted()) return;  // nothing was lost
  LevelRevival::Revive();
  reward.ReplaceAdsActiveState(false);
  game.isGameStarted(true);
  // The game screen opens as the game transition's event would open it, without reporting
  // a new game to the analytics.
  StateEntity& app = contexts.state.requireAppStateEntity();
  if (app.hasGameListener()) {
    // Iterates over a copy, so a listener that subscribes or unsubscribes inside OnGame cannot
    // invalidate the loop.
    std::vector<IGameListener*> listeners = app.gameListener().value;
    for (IGameListener* listener : listeners) listener->OnGame(app);
  }
}

}  // namespace

AdsInitializeRewardGameSystem::AdsInitializeRewardGameSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AdvertisementEntity>(
          contexts.advertisement, AdvertisementMatcher::AdvertisementServiceInitialized()),
      contexts_(contexts) {}

void AdsInitializeRewardGameSystem::act(std::vector<AdvertisementEntity*>& entities) {
  GameContext& game = contexts_.game;
  for (size_t i = 0; i < entities.size(); ++i) {
    const AdsSettings& settings = *RootConfig::Instance().adsSettings;
    game.requireAdsCompleteLevelRewardEntity()
        .AddAdsShowCounter(0)
        .AddAdsActiveState(true)
        .AddRewardMultiply(settings.LeveleCompleteRewardMultiply);
    game.requireAdsStoreRewardEntity().AddAdsShowCounter(0).AddAdsActiveState(true).AddMoneyReward(
        settings.StoreMoneyReward);
    // The part and revival rewards carry no amount, because they pay with an action rather than a
    // sum.
    game.requireAdsPartStoreItemRewardEntity().AddAdsShowCounter(0).AddAdsActiveState(true);
    game.requireAdsRevivalRewardEntity().AddAdsShowCounter(0).AddAdsActiveState(true);
  }
}

AdsRewardButtonListenerSystem::AdsRewardButtonListenerSystem(Contexts& contexts,
                                                             const ecs::Matcher& button,
                                                             RewardEntity reward)
    : ecs::ReactiveSystem<InputEntity>(contexts.input, button),
      contexts_(contexts),
      reward_(reward) {}

bool AdsRewardButtonListenerSystem::filter(InputEntity&) {
  return rewardedAdReady(contexts_.advertisement);
}

void AdsRewardButtonListenerSystem::act(std::vector<InputEntity*>& entities) {
  GameEntity& reward = reward_(contexts_.game);
  AdvertisementEntity& rewarded = contexts_.advertisement.requireRewardedAdEntity();
  // Several presses in one batch set the same two flags again, so they do not add up to several
  // requests.
  for (size_t i = 0; i < entities.size(); ++i) {
    reward.isAdsGameShowRequest(true);
    rewarded.requestShowAdvertisement(true);
  }
}

AdsRewardResultListenerSystem::AdsRewardResultListenerSystem(Contexts& contexts, bool result)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::AdsRewardResult()),
      contexts_(contexts),
      result_(result) {}

bool AdsRewardResultListenerSystem::filter(GameEntity& entity) {
  return entity.hasAdsRewardResult() && entity.adsRewardResult().value == result_;
}

void AdsRewardCallbackSuccessListenerSystem::act(std::vector<GameEntity*>& entities) {
  GameContext& game = contexts_.game;
  for (GameEntity* entity : entities) {
    if (entity->isStaticAdsCompleteLevelReward()) {
      GameEntity& level = game.requireCurrentGameLevelEntity();
      // The cast widens before multiplying, so the product is formed in long long; a reward of 50
      // with a multiplier of 3 gives 150.
      const long long multiplied =
          static_cast<long long>(level.moneyReward().value) * entity->rewardMultiply().value;
      // The level's sum is replaced before the transition is raised, so whatever reacts to the
      // transition finds the multiplied amount.
      level.ReplaceMoneyReward(addMoney(0, multiplied, "the multiplied level reward"));
      contexts_.state.requireAppStateEntity().transitionCompleteLevelAndGetReward(true);
    } else if (entity->isStaticAdsStoreReward()) {
      GameEntity& store = game.requireAdsStoreRewardEntity();
      store.isMoneyRewardRequest(true);
      Dbg::Log(fmt::format("Начисление награды за рекламу: {0}", store.moneyReward().value));
    } else if (entity->isStaticAdsRevivalReward()) {
      Dbg::Log("Отработка возрождения");
      revive(contexts_, *entity);
    } else if (entity->isStaticAdsPartStoreItemReward()) {
      game.requireStorePremiumCatalogEntity().requestStoreTryPurchaseRandomStoreItem(true);
      Dbg::Log("Отработка открытия премиум");
    }
  }
}

AdsRevivalOfferResetSystem::AdsRevivalOfferResetSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::LevelIndex()),
      contexts_(contexts) {}

void AdsRevivalOfferResetSystem::act(std::vector<GameEntity*>&) {
  levelPlay().levelRevival.count = 0;
  GameEntity& reward = contexts_.game.requireAdsRevivalRewardEntity();
  // Before the ad service is initialised the entity has no active state, and an offer that is
  // still open is left untouched, so only a used revival triggers a replacement.
  if (reward.hasAdsActiveState() && !reward.adsActiveState().value)
    reward.ReplaceAdsActiveState(true);
}

}  // namespace game
