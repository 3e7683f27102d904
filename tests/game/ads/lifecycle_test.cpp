// The advertisement lifecycle in the root schedule: service start-up, loads, shows, the
// banner's position rule, disabling, and result delivery.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "ecs/errors.h"

namespace game {
namespace {

using adstest::tagged;
using S = AdvertisementState;

// Uses the default placeholder service, whose loads and shows succeed within the frame that
// handles them.
struct AdLifecycleTest : ::testing::Test, adstest::AdsFixture {};

TEST_F(AdLifecycleTest, TheServiceIsReadyAndInterstitialAndRewardedLoadInTheFirstFrame) {
  // Only builds the systems, so the units can be looked at before initialize() and the first
  // frame.
  build();
  EXPECT_TRUE(ads().hasService());
  EXPECT_FALSE(rewarded().hasAdvertisementState()) << "units exist before the first frame";
  // This mark separates the units that a disable request turns off from the rewarded one, which
  // stays.
  EXPECT_TRUE(banner().isDeactivatingAd());
  EXPECT_TRUE(interstitial().isDeactivatingAd());
  EXPECT_FALSE(rewarded().isDeactivatingAd());
  const size_t from = log.size();
  systems->initialize();
  frame();
  std::vector<std::string> lines = linesSince(from);
  // Gives the index of the first matching line, or lines.size() when there is none.
  auto at = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  const auto ready = at(tagged("Advertisement service initialized complete!"));
  const auto interstitialLoaded = at(tagged("Interstitial load was completed!"));
  const auto rewardedLoaded = at(tagged("Rewarded load was completed!"));
  // Checking the last index is enough: the two comparisons below put the others before it, so none
  // of them can be the not-found value.
  ASSERT_LT(rewardedLoaded, static_cast<long>(lines.size()));
  EXPECT_LT(ready, interstitialLoaded);
  EXPECT_LT(interstitialLoaded, rewardedLoaded);
  for (const std::string& line : lines) EXPECT_EQ(line.find("Banner"), std::string::npos) << line;
  EXPECT_EQ(state(banner()), S::NotLoad);
  EXPECT_TRUE(banner().requestLoadAdvertisement()) << "the banner waits for a position";
  EXPECT_EQ(state(interstitial()), S::Ready);
  EXPECT_EQ(state(rewarded()), S::Ready);
}

TEST_F(AdLifecycleTest, BannerLoadsAtTheBottomWhenBothPositionsAreAskedAndOnlyOnce) {
  start();
  frame();
  // Both flags are set before one frame, so the system has to choose; the bottom wins.
  banner().requestBannerPositionOnTop(true).requestBannerPositionOnBottom(true);
  frame();
  EXPECT_EQ(count("GoogleAdMobService.CreateBannerAdOnBottom()"), 1u);
  EXPECT_EQ(count("GoogleAdMobService.CreateBannerAdOnTop()"), 0u);
  EXPECT_EQ(count(tagged("Banner load was completed!")), 1u);
  EXPECT_EQ(state(banner()), S::Ready);
  EXPECT_FALSE(banner().requestBannerPositionOnTop()) << "position requests last one frame";

  banner().requestBannerPositionOnTop(true);
  frame();
  EXPECT_EQ(count("GoogleAdMobService.CreateBannerAdOnTop()"), 0u) << "a ready banner";
  // Unlike an interstitial, a shown banner stays Ready and is not loaded again.
  banner().requestShowAdvertisement(true);
  frame();
  EXPECT_EQ(count("GoogleAdMobService.BannerShow()"), 1u);
  EXPECT_EQ(state(banner()), S::Ready);
  EXPECT_FALSE(banner().requestShowAdvertisement());
}

TEST_F(AdLifecycleTest, ABannerWhosePositionRequestIsGoneWaitsForTheNextOne) {
  start();
  frame();
  // Setting the flag puts the banner in the collector, and clearing it does not take it out. The
  // system must therefore look at the flag again and keep the load request for later.
  banner().requestBannerPositionOnTop(true);  // collected, then gone before the system runs
  banner().requestBannerPositionOnTop(false);
  frame();
  EXPECT_EQ(state(banner()), S::NotLoad);
  EXPECT_TRUE(banner().requestLoadAdvertisement());
  banner().requestBannerPositionOnTop(true);
  frame();
  EXPECT_EQ(count("GoogleAdMobService.CreateBannerAdOnTop()"), 1u);
  EXPECT_EQ(state(banner()), S::Ready);
}

TEST_F(AdLifecycleTest, AnInterstitialShowReloadsTheUnit) {
  start();
  frame();
  interstitial().requestShowAdvertisement(true);
  frame();
  EXPECT_EQ(count("GoogleAdMobService.ShowInterstitial()"), 1u);
  EXPECT_EQ(count(tagged("Interstitial show was completed!")), 1u);
  // One load from the first frame and one that follows the show.
  EXPECT_EQ(count(tagged("Interstitial load was completed!")), 2u);
  EXPECT_EQ(state(interstitial()), S::Ready);
}

TEST_F(AdLifecycleTest, OneRewardedShowAnswersEveryWaitingEntityAndReloads) {
  start();
  frame();
  GameEntity& a = gameContext().requireAdsStoreRewardEntity();
  // A bare entity without any reward marker: results go to whoever carries the show request flag.
  GameEntity& b = *gameContext().createEntity();
  a.isAdsGameShowRequest(true);
  b.isAdsGameShowRequest(true);
  rewarded().requestShowAdvertisement(true);
  // Execute and cleanup are called apart, because cleanup removes the results that are checked in
  // between.
  systems->execute();
  EXPECT_EQ(count(tagged("Rewarded show was completed with value=True!")), 1u);
  for (GameEntity* e : {&a, &b}) {
    ASSERT_TRUE(e->hasAdsRewardResult());
    EXPECT_TRUE(e->adsRewardResult().value);
    EXPECT_FALSE(e->isAdsGameShowRequest());
  }
  EXPECT_EQ(state(rewarded()), S::Ready) << "reloaded in the same pass";
  EXPECT_EQ(count(tagged("Rewarded load was completed!")), 2u);
  systems->cleanup();
  EXPECT_FALSE(a.hasAdsRewardResult()) << "results last one frame";
  EXPECT_FALSE(b.hasAdsRewardResult());
}

TEST_F(AdLifecycleTest, AShowRequestWhileTheUnitLoadsIsServedTheFrameAfterItIsReady) {
  start();
  frame();
  // Puts the unit back by hand, so that the load and the show are asked for in the same frame. The
  // load is served first and the show request stays for the next frame.
  rewarded().ReplaceAdvertisementState(S::NotLoad);
  rewarded().requestLoadAdvertisement(true).requestShowAdvertisement(true);
  frame();
  EXPECT_EQ(state(rewarded()), S::Ready);
  EXPECT_EQ(count("GoogleAdMobService.ShowRewardedAd()"), 0u);
  EXPECT_TRUE(rewarded().requestShowAdvertisement()) << "the request stands";
  frame();
  EXPECT_EQ(count("GoogleAdMobService.ShowRewardedAd()"), 1u);
}

TEST_F(AdLifecycleTest, DisablingTurnsBannerAndInterstitialOffForGoodAndKeepsTheRewarded) {
  start();
  frame();
  frame();  // the first start's save
  // Taken after the start-up lines, as the log from here on is compared whole and one extra line
  // would fail it.
  const size_t from = log.size();
  ads().requireServiceEntity().requestDisableAdvertisement(true);
  frame();
  EXPECT_EQ(state(banner()), S::Disabled);
  EXPECT_EQ(state(interstitial()), S::Disabled);
  EXPECT_EQ(state(rewarded()), S::Ready);
  EXPECT_EQ(linesSince(from),
            (std::vector<std::string>{"GoogleAdMobService.DisableBannerAndInterstitialAd()",
                                      "GoogleAdMobService.DestroyBannerAd()",
                                      "GoogleAdMobService.DestroyInterstitial()"}));
  EXPECT_FALSE(ads().requireServiceEntity().requestDisableAdvertisement());

  // Asks again for everything a working unit would serve, to show that Disabled is a final state.
  banner().requestBannerPositionOnBottom(true).requestLoadAdvertisement(true);
  interstitial().requestShowAdvertisement(true).requestLoadAdvertisement(true);
  frame();
  EXPECT_EQ(state(banner()), S::Disabled);
  EXPECT_EQ(state(interstitial()), S::Disabled);
  EXPECT_EQ(count("GoogleAdMobService.CreateBannerAdOnBottom()"), 0u);
  EXPECT_EQ(count("GoogleAdMobService.ShowInterstitial()"), 0u);
  // The rewarded unit must still play, since the player asks for that ad in return for a reward.
  rewarded().requestShowAdvertisement(true);
  frame();
  EXPECT_EQ(count("GoogleAdMobService.ShowRewardedAd()"), 1u);
}

// The same schedule with the failing service. It fails banner and interstitial loads; the rewarded
// unit still becomes Ready, and its failure shows only in the result of a show.
struct FailingAdLifecycleTest : ::testing::Test, adstest::AdsFixture {
  FailingAdLifecycleTest() : AdsFixture(AdServiceKind::Fail) {}
};

TEST_F(FailingAdLifecycleTest, AFailedLoadLeavesTheUnitNotLoadedWithNoRetry) {
  start();
  frame();
  EXPECT_EQ(count(tagged("Interstitial load was failed!")), 1u);
  EXPECT_EQ(state(interstitial()), S::NotLoad);
  // A failed load uses up its request too, which is why nothing tries again in later frames.
  EXPECT_FALSE(interstitial().requestLoadAdvertisement());
  // The banner does not even try to load before it has a position, so its failure comes a frame
  // later than the interstitial's.
  banner().requestBannerPositionOnTop(true);
  frame();
  EXPECT_EQ(count(tagged("Banner load was failed!")), 1u);
  EXPECT_EQ(state(banner()), S::NotLoad);
  frame();
  EXPECT_EQ(count(tagged("Interstitial load was failed!")), 1u) << "nothing retries by itself";
  EXPECT_EQ(state(rewarded()), S::Ready);
}

TEST_F(AdLifecycleTest, AMissingUnitEntityIsAnErrorOfTheFrameNotACrash) {
  start();
  // Removes the entity that the systems look up each pass. The lookup throws an error naming the
  // accessor, the context and the absent component.
  rewarded().destroy();
  try {
    systems->execute();
    FAIL() << "no error";
  } catch (const ecs::EcsError& error) {
    EXPECT_EQ(std::string(error.what()),
              "rewardedAdEntity(): no entity of the Advertisement context has RewardedAd");
  }
}

}  // namespace
}  // namespace game
