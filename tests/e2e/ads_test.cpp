// Rewarded ads over the shipped game: the x3 reward on a won level, and a revival that lets
// a lost level be won.
#include "e2e_fixture.h"
#include "engine/scene.h"
#include "game/ads/ad_reward_views.h"
#include "game/level/revival.h"
#include "game/level/shared_state.h"
#include "game/level/sphere_scripts.h"

namespace {

using e2e::Game;

constexpr int64_t kLevelFrames = 60 * 60;

game::SessionOptions withAdRewards(game::AdServiceKind ads = game::AdServiceKind::Placeholder) {
  game::SessionOptions o;
  o.autopilot = true;
  o.adsRewards = true;
  o.ads = ads;
  return o;
}

template <class View>
View& view() {
  View* found = engine::Scene::current().findObjectOfType<View>(true);
  if (!found) throw std::logic_error("the scene has no such ad view");
  return *found;
}

// Every ball gone at once: the level is lost.
void loseEveryBall() {
  for (game::Sphere* ball : engine::Scene::current().findObjectsOfType<game::Sphere>())
    engine::destroy(ball->gameObject());
  game::levelPlay().scoreCounter.score = 0;
}

TEST(Ads, TheX3RewardTriplesTheLevelsMoneyAndARevivedLevelCanBeWon) {
  Game g(withAdRewards());
  g.frames(1);
  EXPECT_TRUE(view<game::UiAdsRewardLevelCompleteView>().isInit) << "ready from the first frame";

  // The first victory is completed plainly, the second with the x3 reward.
  g.until([&] { return g.results.size() == 1; }, kLevelFrames, "the end of level 1");
  ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Victory);
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  const int before = g.player().playerMoney().value;
  EXPECT_EQ(before, g.results[0].balls);

  g.until([&] { return g.results.size() == 2; }, kLevelFrames, "the end of level 2");
  ASSERT_EQ(g.results[1].outcome, game::LevelOutcome::Victory);
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  EXPECT_EQ(g.player().playerMoney().value, before + 3 * g.results[1].balls);
  EXPECT_EQ(g.level().levelIndex().value, 2);

  // Level 3 is lost as soon as it rolls, revived by the autopilot, and won.
  g.until(
      [&] { return g.showing<game::UiGameScreen>() && game::levelPlay().worldMove.isStartMoving; },
      kLevelFrames, "play of level 3");
  loseEveryBall();
  g.until([&] { return g.results.size() == 3; }, 10, "the defeat");
  EXPECT_EQ(g.results[2].outcome, game::LevelOutcome::Defeat);
  auto& revive = view<game::UiAdsRewardRevivalView>();
  EXPECT_TRUE(revive.gameObject().activeSelf());
  g.until([&] { return g.showing<game::UiGameScreen>(); }, 120, "the revival");
  EXPECT_EQ(game::levelPlay().levelRevival.count, 1);
  EXPECT_FALSE(revive.gameObject().activeSelf()) << "one revival per level attempt";
  EXPECT_TRUE(g.contexts().game.currentGameEntity()->isGameStarted());
  EXPECT_GT(engine::Time::timeScale(), 0);
  g.frames(60);
  EXPECT_GE(game::levelPlay().scoreCounter.score, 1) << "the ten balls landed on the pan";

  g.until([&] { return g.results.size() == 4; }, kLevelFrames, "the end of the revived level");
  EXPECT_EQ(g.results[3].outcome, game::LevelOutcome::Victory);
  EXPECT_EQ(g.results[3].index, 2);
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  EXPECT_EQ(game::levelPlay().levelRevival.count, 0)
      << "the next level load offers a revival again";
  EXPECT_TRUE(revive.gameObject().activeSelf());
  for (auto& m : g.log) EXPECT_NE(m.severity, engine::Severity::Error) << m.text;
}

TEST(Ads, WithAFailingServiceTheAdButtonsPayNothingAndTheGameGoesOn) {
  Game g(withAdRewards(game::AdServiceKind::Fail));
  g.until([&] { return g.results.size() == 2; }, 2 * kLevelFrames, "two levels");
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  int paid = 0;
  for (auto& r : g.results) paid += r.outcome == game::LevelOutcome::Victory ? r.balls : 0;
  EXPECT_EQ(g.player().playerMoney().value, paid) << "the x3 tap paid nothing extra";
  bool falseShow = false, failedLoad = false;
  for (auto& m : g.log) {
    falseShow |= m.text == "<color=#FFFFFF>Rewarded show was completed with value=False!</color>";
    failedLoad |= m.text == "<color=#FFFFFF>Interstitial load was failed!</color>";
    EXPECT_NE(m.severity, engine::Severity::Error) << m.text;
  }
  EXPECT_TRUE(falseShow);
  EXPECT_TRUE(failedLoad);
}

}  // namespace
