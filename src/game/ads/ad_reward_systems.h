#pragma once
// The four rewards a rewarded ad can earn (complete-level multiplier, store money, a
// premium part, a revival): their set-up, the ad buttons that ask for a show, and the
// listeners that pay a result.
#include "game/generated/contexts.h"

namespace game {

// Last member of the application start group: once the ad service is ready, gives each
// reward entity its counter, its active state and its amount.
class AdsInitializeRewardGameSystem : public ecs::ReactiveSystem<AdvertisementEntity> {
 public:
  explicit AdsInitializeRewardGameSystem(Contexts& contexts);

 protected:
  bool filter(AdvertisementEntity&) override { return true; }
  void act(std::vector<AdvertisementEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// A press of one ad button marks its reward entity as waiting and asks for a rewarded show.
// Presses that arrive while the rewarded ad is not Ready are ignored: a show would
// otherwise pop up later, at an unrelated moment, and pay a stale reward.
class AdsRewardButtonListenerSystem : public ecs::ReactiveSystem<InputEntity> {
 public:
  using RewardEntity = GameEntity& (*)(GameContext&);
  AdsRewardButtonListenerSystem(Contexts& contexts, const ecs::Matcher& button,
                                RewardEntity reward);

 protected:
  bool filter(InputEntity&) override;
  void act(std::vector<InputEntity*>& entities) override;

 private:
  Contexts& contexts_;
  RewardEntity reward_;
};

// Name names a class, which takes no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define PANROLL_ADS_BUTTON_LISTENER(Name, Button, Reward)                                         \
  struct Name : AdsRewardButtonListenerSystem {                                                   \
    explicit Name(Contexts& contexts)                                                             \
        : AdsRewardButtonListenerSystem(                                                          \
              contexts, InputMatcher::Button(),                                                   \
              [](GameContext& game) -> GameEntity& { return game.require##Reward##Entity(); }) {} \
  };
// NOLINTEND(bugprone-macro-parentheses)
PANROLL_ADS_BUTTON_LISTENER(AdsGetRewardCompleteLevelButtonListenerSystem,
                            ButtonGetXRewardCompleteLevel, AdsCompleteLevelReward)
PANROLL_ADS_BUTTON_LISTENER(AdsGetMoneyRewardAtStoreButtonListenerSystem,
                            ButtonGetMoneyRewardAtStore, AdsStoreReward)
PANROLL_ADS_BUTTON_LISTENER(AdsGetPremiumStoreRandomItemButtonListenerSystem,
                            ButtonGetPremiumStoreRandomItemByAds, AdsPartStoreItemReward)
PANROLL_ADS_BUTTON_LISTENER(AdsGetRevivalLevelRewardButtonListenerSystem,
                            ButtonGetRevivalLevelReward, AdsRevivalReward)
#undef PANROLL_ADS_BUTTON_LISTENER

// A reactive system on AdsRewardResult that acts on the results of one value.
class AdsRewardResultListenerSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  AdsRewardResultListenerSystem(Contexts& contexts, bool result);

 protected:
  bool filter(GameEntity& entity) override;

  Contexts& contexts_;

 private:
  bool result_;
};

// Pays an earned reward by raising the request that its owner acts on.
class AdsRewardCallbackSuccessListenerSystem : public AdsRewardResultListenerSystem {
 public:
  explicit AdsRewardCallbackSuccessListenerSystem(Contexts& contexts)
      : AdsRewardResultListenerSystem(contexts, true) {}

 protected:
  void act(std::vector<GameEntity*>& entities) override;
};

// A show that was not rewarded pays nothing and raises nothing.
class AdsRewardCallbackFailedListenerSystem : public AdsRewardResultListenerSystem {
 public:
  explicit AdsRewardCallbackFailedListenerSystem(Contexts& contexts)
      : AdsRewardResultListenerSystem(contexts, false) {}

 protected:
  void act(std::vector<GameEntity*>&) override {}
};

// One revival per level attempt: a level load offers the revival again.
class AdsRevivalOfferResetSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit AdsRevivalOfferResetSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity& entity) override { return entity.isStaticCurrentGameLevel(); }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

}  // namespace game
