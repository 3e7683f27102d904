// The four ad rewards: their set-up, the ad buttons, the result listeners, and the mends
// around them (taps while the ad is not ready, a completion right after a restart, bad
// reward amounts).
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace game {
namespace {

using adstest::tagged;
using In = InputComponentsLookup;

// Counts the completion events, so a test can tell one from none or from two.
struct CompletionSeen : ICompleteLevelAndGetRewardListener {
  int calls = 0;
  void OnCompleteLevelAndGetReward(StateEntity&) override { ++calls; }
};

// Uses the fixture's default Placeholder service, whose rewarded shows succeed, so a tap here
// leads to a paid reward.
struct AdRewardsTest : ::testing::Test, adstest::AdsFixture {
  GameEntity& completeLevel() { return gameContext().requireAdsCompleteLevelRewardEntity(); }
  GameEntity& store() { return gameContext().requireAdsStoreRewardEntity(); }
  GameEntity& part() { return gameContext().requireAdsPartStoreItemRewardEntity(); }
  GameEntity& revival() { return gameContext().requireAdsRevivalRewardEntity(); }
  // Entities on which `matcher`'s component is added from now on.
  std::unique_ptr<ecs::Collector<GameEntity>> watch(const ecs::Matcher& matcher) {
    return gameContext().createCollector(matcher);
  }
  // Brings the game to the point where the rewards are set up and the ad buttons answer; the tests
  // that tap call this first.
  void started() {
    start();
    frame();
    frame();
  }
};

TEST_F(AdRewardsTest, TheSetUpRunsOnceWhenTheServiceIsReady) {
  build();
  systems->initialize();
  // The reward entities exist as soon as the systems are initialized, but their amounts and
  // counters come with the first frame.
  for (GameEntity* reward : {&completeLevel(), &store(), &part(), &revival()})
    EXPECT_EQ(reward->getComponents().size(), 1u) << "only the marker before the first frame";
  frame();
  using G = GameComponentsLookup;
  // The whole list is compared, so an extra component fails as well as a missing one.
  EXPECT_EQ(completeLevel().getComponentIndices(),
            (std::vector<int>{G::AdsActiveState, G::AdsCompleteLevelReward, G::AdsShowCounter,
                              G::RewardMultiply}));
  // The 3 and the 100 come from the ads.json that the fixture writes.
  EXPECT_EQ(completeLevel().rewardMultiply().value, 3);
  EXPECT_EQ(store().moneyReward().value, 100);
  for (GameEntity* reward : {&completeLevel(), &store(), &part(), &revival()}) {
    EXPECT_EQ(reward->adsShowCounter().value, 0);
    EXPECT_TRUE(reward->adsActiveState().value);
  }
  // The marker, the show counter and the active state; these two rewards carry no amount.
  EXPECT_EQ(part().getComponents().size(), 3u);
  EXPECT_EQ(revival().getComponents().size(), 3u);
  frame();  // once in the program's life: a second add would fail here
  EXPECT_EQ(store().moneyReward().value, 100);
}

TEST_F(AdRewardsTest, TheCompleteLevelRewardMultipliesAndRaisesTheCompletionInTheFrameOfTheTap) {
  started();
  CompletionSeen seen;
  app().AddCompleteLevelAndGetRewardListener(&seen);
  level().ReplaceMoneyReward(40);
  const int money = player().playerMoney().value;
  tap(In::ButtonGetXRewardCompleteLevel);
  frame();
  // 40 * 3 = 120: the level's reward itself is replaced, and the completion then pays the raised
  // sum.
  EXPECT_EQ(level().moneyReward().value, 120);
  EXPECT_EQ(seen.calls, 1) << "the completion's event runs in the frame of the tap";
  frame();
  EXPECT_EQ(player().playerMoney().value, money + 120);
  EXPECT_TRUE(logged("<color=#FFEB04>Завершение миссии и получение награды: 120</color>"));
}

TEST_F(AdRewardsTest, TheStoreRewardRequestsItsMoneyAndLogsTheSum) {
  started();
  // The collector has to exist before the tap. The request is gone again by the end of the frame,
  // so looking at the entity afterwards would not show it was ever made.
  auto requests = watch(GameMatcher::MoneyRewardRequest());
  const int money = player().playerMoney().value;
  tap(In::ButtonGetMoneyRewardAtStore);
  frame();
  EXPECT_TRUE(logged(tagged("Начисление награды за рекламу: 100")));
  EXPECT_EQ(requests->collectedEntities(), std::vector<ecs::Entity*>{&store()});
  EXPECT_FALSE(store().isMoneyRewardRequest()) << "a request for the frame";
  EXPECT_EQ(player().playerMoney().value, money + 100);
}

TEST_F(AdRewardsTest, TwoButtonsBeforeOneShowArePaidByThatShow) {
  started();
  auto premium = watch(GameMatcher::StoreTryPurchaseRandomStoreItem());
  level().ReplaceMoneyReward(40);
  tap(In::ButtonGetXRewardCompleteLevel);
  tap(In::ButtonGetPremiumStoreRandomItemByAds);
  tap(In::ButtonGetXRewardCompleteLevel);  // a double tap waits once
  frame();
  // Three taps lead to a single show, and its result serves both rewards.
  EXPECT_EQ(count("GoogleAdMobService.ShowRewardedAd()"), 1u);
  // 120 and not 40 * 3 * 3 = 360, so the second tap on the same button did not multiply again.
  EXPECT_EQ(level().moneyReward().value, 120);
  EXPECT_TRUE(logged(tagged("Отработка открытия премиум")));
  EXPECT_EQ(premium->collectedEntities(),
            std::vector<ecs::Entity*>{&gameContext().requireStorePremiumCatalogEntity()});
}

TEST_F(AdRewardsTest, TapsWhileTheRewardedAdIsNotReadyAreIgnored) {
  started();
  // Set after the start, when the ad would otherwise be ready, so that the taps meet an ad that is
  // still loading.
  rewarded().ReplaceAdvertisementState(AdvertisementState::Loading);
  level().ReplaceMoneyReward(40);
  tap(In::ButtonGetXRewardCompleteLevel);
  tap(In::ButtonGetRevivalLevelReward);
  frame();
  EXPECT_FALSE(completeLevel().isAdsGameShowRequest());
  EXPECT_FALSE(revival().isAdsGameShowRequest());
  EXPECT_FALSE(rewarded().requestShowAdvertisement());
  // Making the ad ready and running two more frames shows that the earlier taps were dropped, not
  // kept waiting.
  rewarded().ReplaceAdvertisementState(AdvertisementState::Ready);
  frame();
  frame();
  EXPECT_EQ(count("GoogleAdMobService.ShowRewardedAd()"), 0u) << "no show pops up later";
  EXPECT_EQ(level().moneyReward().value, 40);
}

TEST_F(AdRewardsTest, ACompletionRightAfterARestartAdvancesAndPaysOnce) {
  started();
  level().ReplaceMoneyReward(40);
  player().ReplacePlayerGameLevel(1);
  const int money = player().playerMoney().value;
  // The restart leaves its reload pending for the next frame, where the rewarded tap's
  // completion runs before the loader.
  app().transitionRestartLevel(true);
  tap(In::ButtonGetXRewardCompleteLevel);
  frame();
  // Makes sure the case is really set up: the load request must still be pending when the
  // completion runs in the next frame.
  ASSERT_TRUE(level().hasLevelLoadRequest());
  frame();
  EXPECT_EQ(player().playerMoney().value, money + 120);
  EXPECT_EQ(level().levelIndex().value, 1) << "the level advanced instead of reloading";
  frame();
  // A second payment would show here as money + 240.
  EXPECT_EQ(player().playerMoney().value, money + 120) << "paid once";
  // Handling the restart and the completion together must not log an error either.
  for (auto& m : log) EXPECT_NE(m.severity, engine::Severity::Error) << m.text;
}

TEST_F(AdRewardsTest, TheRevivalLogsAndIsIgnoredWhileAGameIsPlayed) {
  started();
  // A revival only has a meaning after a loss, so a running game is the case in which it must be
  // ignored.
  gameContext().requireCurrentGameEntity().isGameStarted(true);
  tap(In::ButtonGetRevivalLevelReward);
  frame();
  EXPECT_TRUE(logged(tagged("Отработка возрождения")));
  // The reward is still active, so the watched ad did not use it up.
  EXPECT_TRUE(revival().adsActiveState().value) << "nothing was lost, nothing was used";
}

// The service is chosen in the constructor, before anything starts. The choice outlives the
// fixture, whose destructor puts Placeholder back for the tests that follow.
struct FailingAdRewardsTest : ::testing::Test, adstest::AdsFixture {
  FailingAdRewardsTest() : AdsFixture(AdServiceKind::Fail) {}
};

TEST_F(FailingAdRewardsTest, AFalseResultPaysNothingAndRaisesNothing) {
  start();
  frame();
  frame();
  CompletionSeen seen;
  app().AddCompleteLevelAndGetRewardListener(&seen);
  // Collects from before the taps, so even a request that lasted a single frame would be caught.
  auto requests = gameContext().createCollector(GameMatcher::MoneyRewardRequest());
  level().ReplaceMoneyReward(40);
  const int money = player().playerMoney().value;
  // Remembers where the log ends, so only lines written after the taps are searched.
  const size_t from = log.size();
  tap(In::ButtonGetXRewardCompleteLevel);
  tap(In::ButtonGetMoneyRewardAtStore);
  tap(In::ButtonGetRevivalLevelReward);
  frame();
  frame();
  EXPECT_TRUE(logged(tagged("Rewarded show was completed with value=False!")));
  EXPECT_EQ(level().moneyReward().value, 40);
  EXPECT_EQ(player().playerMoney().value, money);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_TRUE(requests->collectedEntities().empty());
  // These two words open the messages that the successful rewards log in the tests above, so
  // neither may appear after a failed show.
  for (const std::string& line : linesSince(from)) {
    EXPECT_EQ(line.find("Начисление"), std::string::npos) << line;
    EXPECT_EQ(line.find("Отработка"), std::string::npos) << line;
  }
  // A failed show also clears the waiting request, so a later show cannot pay for this tap.
  EXPECT_FALSE(gameContext().requireAdsStoreRewardEntity().isAdsGameShowRequest());
}

// The amounts sit just outside or below their ranges: -5 would take money from the player, and a
// multiplier of 0 would turn a reward of 40 into 0.
TEST_F(AdRewardsTest, RewardAmountsThatWouldTakeMoneyAwayAreRejectedWhenLoaded) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"LevelCompleteMoneyReward": 0, "LeveleCompleteRewardMultiply": 3, "StoreMoneyReward": -5})",
       "config/ads.json: /StoreMoneyReward: expected a whole number from 0 to 1000000000, got the "
       "number -5"},
      {R"({"LevelCompleteMoneyReward": 0, "LeveleCompleteRewardMultiply": 0, "StoreMoneyReward": 5})",
       "config/ads.json: /LeveleCompleteRewardMultiply: expected a whole number from 1 to "
       "1000, got the number 0"},
  };
  for (const Case& c : cases) {
    assets.write("config/ads.json", c.json);
    // The loaded configuration is dropped so that Instance reads the file just written.
    RootConfig::Unload();
    try {
      RootConfig::Instance();
      ADD_FAILURE() << c.message << " accepted";
    } catch (const engine::AssetError& error) {
      // The full text is compared, so the file, the field's path, the allowed range and the value
      // found are all part of what is checked.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace game
