// The premium-part reward: a watched ad opens one part of a random locked premium item,
// through the store's random unlock, in the frame of the tap.
#include <gtest/gtest.h>

#include "../store/store_fixture.h"
#include "game/ads/google_ad_mob_service.h"

namespace game {
namespace {

struct PremiumAdTest : ::testing::Test, gametest::StoreFixture {
  PremiumAdTest() : StoreFixture(2, {3}) {}
  ~PremiumAdTest() override { selectAdService(AdServiceKind::Placeholder); }
  void tapPremiumAd() {
    InputEntity* e = contexts().input.createEntity();
    e->isButtonGetPremiumStoreRandomItemByAds(true);
  }
  int openParts() { return premium(0).storePremiumItemOpenParts().value; }
};

TEST_F(PremiumAdTest, EachWatchedAdOpensAPartAndTheLastUnlocksAndSelects) {
  startStore();
  ASSERT_EQ(openParts(), 0);
  tapPremiumAd();
  tapPremiumAd();  // two taps wait for one show: one part
  frame();
  EXPECT_EQ(openParts(), 1);
  EXPECT_TRUE(logged("<color=#FFFFFF>Отработка открытия премиум</color>"));
  tapPremiumAd();
  frame();
  EXPECT_EQ(openParts(), 2);
  EXPECT_FALSE(sold(premium(0)));
  tapPremiumAd();
  frame();
  EXPECT_TRUE(sold(premium(0)));
  EXPECT_TRUE(selected(premium(0)));
  EXPECT_EQ(openParts(), 2) << "the last part unlocks without counting";
}

TEST_F(PremiumAdTest, AnAdThatPaysNothingOpensNothing) {
  selectAdService(AdServiceKind::Fail);
  startStore();
  tapPremiumAd();
  frame();
  EXPECT_EQ(openParts(), 0);
  EXPECT_TRUE(logged("<color=#FFFFFF>Rewarded show was completed with value=False!</color>"));
}

}  // namespace
}  // namespace game
