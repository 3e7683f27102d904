// The ad reward views: readiness dims and locks them, the reward's active state shows or
// hides them while the ad is ready, and the linking step registers them.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "engine/scene.h"
#include "game/ads/ad_reward_views.h"

namespace game {
namespace {

using S = AdvertisementState;

// Opacity and lock are both read from the view object's CanvasGroup. The helper dereferences it
// unchecked, so it suits only objects that carry one.
struct AdViewsTest : ::testing::Test, adstest::AdsFixture {
  static engine::ui::CanvasGroup& group(UiAdsRewardView& view) {
    return *view.gameObject().getComponent<engine::ui::CanvasGroup>();
  }
};

TEST_F(AdViewsTest, ReadinessSetsOpacityAndLockAndActiveStateCountsOnlyWhileReady) {
  // Building does not yet run the initialize step that links the views, so this test calls the two
  // handlers by hand and controls their order.
  build();
  auto& view = make<UiAdsRewardRevivalView>("Revive");
  GameEntity& reward = gameContext().requireAdsRevivalRewardEntity();
  AdvertisementEntity& rewarded = ads().requireRewardedAdEntity();
  EXPECT_FALSE(view.isInit);
  EXPECT_EQ(group(view).alpha, 1) << "the authored opacity until the ad reports";

  view.OnAdvertisementState(rewarded, S::Loading);
  EXPECT_EQ(group(view).alpha, 0.5f);
  EXPECT_FALSE(group(view).interactable);
  view.OnAdsActiveState(reward, false);
  EXPECT_TRUE(view.gameObject().activeSelf()) << "ignored while the ad is not ready";

  // Becoming ready does not replay the active state that was ignored above. The earlier false is
  // lost and the object stays visible until the next change arrives.
  view.OnAdvertisementState(rewarded, S::Ready);
  EXPECT_TRUE(view.isInit);
  EXPECT_EQ(group(view).alpha, 1);
  EXPECT_TRUE(group(view).interactable);
  EXPECT_TRUE(view.gameObject().activeSelf()) << "visible until the next active-state change";
  view.OnAdsActiveState(reward, false);
  EXPECT_FALSE(view.gameObject().activeSelf());
  view.OnAdsActiveState(reward, true);
  EXPECT_TRUE(view.gameObject().activeSelf());
}

TEST_F(AdViewsTest, BannerAndInterstitialStatesDoNotReachTheViews) {
  build();
  auto& view = make<UiAdsRewardPremiumStoreItemView>("Premium");
  // Ready comes first so that a banner or interstitial state wrongly taken by the view would show
  // up as a lost isInit or a dimmed group.
  view.OnAdvertisementState(ads().requireRewardedAdEntity(), S::Ready);
  for (AdvertisementEntity* other : {&banner(), &interstitial()}) {
    view.OnAdvertisementState(*other, S::Disabled);
    EXPECT_TRUE(view.isInit);
    EXPECT_EQ(group(view).alpha, 1);
  }
}

TEST_F(AdViewsTest, LinkedViewsShowTheirAmountsAndTheAdsReadiness) {
  // The views and their text fields are set up before start(), so they are in place when the
  // linking step looks for them and fills in the amounts.
  auto& complete = make<UiAdsRewardLevelCompleteView>("X3");
  complete.rewardMultiplyTextField = &label("X3Text");
  auto& money = make<UiAdsRewardMoneyStoreView>("StoreMoney");
  money.rewardMultiplyTextField = &label("StoreMoneyText");
  auto& revival = make<UiAdsRewardRevivalView>("Revive");
  start();
  frame();
  EXPECT_EQ(complete.rewardMultiplyTextField->text, "AD \n X3");
  EXPECT_EQ(money.rewardMultiplyTextField->text, "AD \n +100");
  for (UiAdsRewardView* view :
       std::initializer_list<UiAdsRewardView*>{&complete, &money, &revival}) {
    EXPECT_TRUE(view->isInit);
    EXPECT_EQ(group(*view).alpha, 1);
    EXPECT_TRUE(view->gameObject().activeSelf());
  }
  // Each view follows its own reward entity. Hiding the revival reward must leave the
  // level-complete view visible, although both share the same rewarded ad.
  gameContext().requireAdsRevivalRewardEntity().ReplaceAdsActiveState(false);
  frame();
  EXPECT_FALSE(revival.gameObject().activeSelf());
  EXPECT_TRUE(complete.gameObject().activeSelf());
}

TEST_F(AdViewsTest, WithoutARewardedEntityTheViewsAreLinkedToTheirRewardsAndLinkingGoesOn) {
  auto& revival = make<UiAdsRewardRevivalView>("Revive");
  auto& store = make<UiAdsRewardMoneyStoreView>("StoreMoney");
  store.rewardMultiplyTextField = &label("StoreMoneyText");
  auto& wallet = make<UiPlayerMoneyView>("Money");
  wallet.moneyTextField = &label("MoneyText");
  build();
  // The entity is removed between building and initializing, so the linking step is the first to
  // meet its absence.
  ads().requireRewardedAdEntity().destroy();
  systems->initialize();
  EXPECT_TRUE(gameContext().requireAdsRevivalRewardEntity().hasAdsActiveStateListener());
  EXPECT_TRUE(gameContext().requireAdsStoreRewardEntity().hasMoneyRewardListener());
  EXPECT_TRUE(player().hasPlayerMoneyListener()) << "the later views are linked too";
  // With no rewarded entity no readiness ever reaches the view, so it stays uninitialized even
  // though it listens to its reward.
  EXPECT_FALSE(revival.isInit);
}

}  // namespace
}  // namespace game
