// Rewarded ads over the shipped game: the x3 reward on a won level, and a revival that lets
// a lost level be won.
#include <cmath>
#include <sstream>

#include "e2e_fixture.h"
#include "engine/physics/components.h"
#include "engine/scene.h"
#include "game/ads/ad_reward_views.h"
#include "game/analytics/services.h"
#include "game/level/ball.h"
#include "game/level/defeat.h"
#include "game/level/finish.h"
#include "game/level/pan.h"
#include "game/level/pan_obstacle.h"
#include "game/level/revival.h"
#include "game/level/shared_state.h"
#include "game/level/world.h"

namespace {

using e2e::analyticsLines;
using e2e::Game;

// Plays levels through the autopilot and checks what ad rewards do to the player's money, the
// level index and the revival count. withAdRewards builds the options a Game starts from, and each
// until call runs frames until its condition holds, so every check depends on the waits before it.
// g.results gains an entry for each victory or defeat, and its size tells the tests how far play
// has come. view and loseEveryBall reach into the current scene directly. The constant, 3600
// frames, is the budget for waits that span a level.
constexpr int64_t kLevelFrames = 60 * 60;

game::SessionOptions withAdRewards(game::AdServiceKind ads = game::AdServiceKind::Placeholder) {
  game::SessionOptions o;
  o.autopilot = true;
  o.adsRewards = true;
  o.ads = ads;
  return o;
}

// Throws when the view is missing, so callers can use the reference without a null check.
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

float xOf(const engine::Component& c) {
  return c.transform().position().x;
}

engine::GameObject& pan(Game& g) {
  engine::Transform* found = g.level().levelObject().value->transform().find("Pan");
  if (!found) throw std::logic_error("the level has no Pan");
  return found->gameObject();
}

// The finish watch loses a level whose balls cannot reach the finish. A revival there must
// not be lost in the next frame: the world rolls back until the finish lies ahead again, and
// the revived balls win the level, which the analytics report with its continue.
TEST(Ads, ARevivalAfterTheFinishWasMissedBringsTheFinishAgainAndTheLevelIsWon) {
  std::ostringstream record;
  {
    Game g(withAdRewards());
    game::AnalyticsEventLog::setOutput(&record);  // the game's runtime's events
    g.frames(1);
    auto* finish = g.level().levelObject().value->getComponentInChildren<game::Finish>();
    ASSERT_NE(finish, nullptr);
    g.until([&] { return game::levelPlay().worldMove.isStartMoving && xOf(*finish) < 40; },
            kLevelFrames, "the finish coming");
    // The balls go where the finish does not sweep: still counted, never arriving.
    for (game::Sphere* ball : engine::Scene::current().findObjectsOfType<game::Sphere>())
      engine::destroy(ball->gameObject());
    g.until([&] { return g.results.size() == 1; }, 60 * 15, "the defeat");
    EXPECT_EQ(g.results[0].outcome, game::LevelOutcome::Defeat);
    EXPECT_EQ(game::level::defeatCause(), game::level::DefeatCause::FinishMissed);
    g.until([&] { return g.showing<game::UiGameScreen>(); }, 120, "the revival");
    EXPECT_EQ(game::levelPlay().levelRevival.count, 1);
    g.frames(60);
    EXPECT_EQ(g.results.size(), 1u) << "the revived level goes on";
    EXPECT_TRUE(game::levelPlay().worldMove.isStartMoving);
    EXPECT_GT(xOf(*finish), xOf(*pan(g).getComponent<game::PanMove>())) << "ahead again";
    EXPECT_GE(game::levelPlay().scoreCounter.score, 1);
    g.until([&] { return g.results.size() == 2; }, kLevelFrames, "the end of the revived level");
    EXPECT_EQ(g.results[1].outcome, game::LevelOutcome::Victory);
    EXPECT_EQ(g.results[1].index, 0);
  }
  auto finishes = analyticsLines(record.str(), "level_finish");
  ASSERT_EQ(finishes.size(), 2u) << record.str();
  EXPECT_EQ(finishes[0]["parameters"]["result"], "lose");
  EXPECT_EQ(finishes[0]["parameters"]["continue"], 0);
  EXPECT_EQ(finishes[1]["parameters"]["result"], "win");
  EXPECT_EQ(finishes[1]["parameters"]["continue"], 1);
  EXPECT_EQ(finishes[1]["parameters"]["progress"], 100);
  EXPECT_EQ(analyticsLines(record.str(), "level_start").size(), 1u);
  EXPECT_EQ(analyticsLines(record.str(), "Game_End").size(), 2u);
}

// A pan wrecked by an obstacle comes back with the revival, the obstacle ahead of it again,
// and the world rolls on.
TEST(Ads, ARevivalAfterAPanCrashPutsThePanBackWithTheObstacleAhead) {
  Game g(withAdRewards());
  g.session->step();
  g.session->loadLevel(4);  // level 5 has pan obstacles
  g.until(
      [&] { return g.showing<game::UiGameScreen>() && game::levelPlay().worldMove.isStartMoving; },
      kLevelFrames, "play of level 5");
  engine::GameObject& wrecked = pan(g);
  auto obstacles = g.level().levelObject().value->getComponentsInChildren<game::FailGame>();
  ASSERT_FALSE(obstacles.empty());
  game::FailGame& obstacle = *obstacles[0];
  const float panX = wrecked.transform().position().x;
  g.until([&] { return xOf(obstacle) < panX + 1; }, kLevelFrames, "the obstacle at the pan");
  // As its trigger does when the pan runs into it.
  engine::GameObject& floor = wrecked.transform().find("Floor")->gameObject();
  obstacle.OnTriggerEnter(*floor.getComponent<engine::Collider>());
  g.frames(2);
  EXPECT_FALSE(wrecked.activeSelf());
  g.until([&] { return g.results.size() == 1; }, 60 * 15, "the defeat");
  EXPECT_EQ(game::level::defeatCause(), game::level::DefeatCause::PanCrashed);
  g.until([&] { return g.showing<game::UiGameScreen>(); }, 120, "the revival");
  EXPECT_TRUE(wrecked.activeSelf());
  EXPECT_FALSE(obstacle.crashed);
  EXPECT_FALSE(obstacle.world->getComponent<engine::RigidBody>()->isKinematic);
  EXPECT_GT(xOf(obstacle), panX + game::LevelRevival::kClearance) << "ahead again";
  const float before = xOf(obstacle);
  g.frames(60);
  EXPECT_EQ(g.results.size(), 1u) << "the revived level goes on";
  EXPECT_LT(xOf(obstacle), before) << "the world rolls";
  EXPECT_GE(game::levelPlay().scoreCounter.score, 1) << "the ten balls landed on the pan";
}

// Balls destroyed by a piece that is still on the pan: the revived balls must not drop into
// it. The world rolls back until the piece lies ahead again, where the player can steer past.
TEST(Ads, ARevivalDropsTheBallsClearOfThePieceThatDestroyedThem) {
  game::SessionOptions idle = withAdRewards();
  idle.player = game::PlayerKind::Idle;  // taps the menus and the revival, never steers
  Game g(idle);
  g.session->step();
  g.session->loadLevel(2);  // an idle player loses level 3 to its pieces
  g.until([&] { return g.results.size() == 1; }, kLevelFrames, "the defeat");
  ASSERT_EQ(g.results[0].outcome, game::LevelOutcome::Defeat);
  g.until([&] { return g.showing<game::UiGameScreen>(); }, 120, "the revival");
  const float panX = pan(g).transform().position().x;
  engine::Transform& world =
      g.level().levelObject().value->getComponentInChildren<game::WorldMove>()->transform();
  for (size_t i = 0; i < world.childCount(); ++i) {
    const engine::Transform& piece = world.child(i);
    if (!piece.gameObject().getComponentInChildren<engine::Collider>()) continue;
    EXPECT_GE(std::abs(piece.position().x - panX), game::LevelRevival::kClearance)
        << piece.gameObject().name();
  }
  g.frames(60);
  EXPECT_EQ(g.results.size(), 1u) << "the revived level goes on";
  EXPECT_GE(game::levelPlay().scoreCounter.score, game::LevelRevival::kBalls / 2);
}

TEST(Ads, WithAFailingServiceTheAdButtonsPayNothingAndTheGameGoesOn) {
  Game g(withAdRewards(game::AdServiceKind::Fail));
  g.until([&] { return g.results.size() == 2; }, 2 * kLevelFrames, "two levels");
  g.until([&] { return g.showing<game::UiMainMenuScreen>(); }, 600, "the main menu");
  int paid = 0;
  // The conditional is evaluated before the addition, so a defeat adds 0: a win with 12 balls and
  // a loss with 5 give 12.
  for (auto& r : g.results) paid += r.outcome == game::LevelOutcome::Victory ? r.balls : 0;
  EXPECT_EQ(g.player().playerMoney().value, paid) << "the x3 tap paid nothing extra";
  bool falseShow = false, failedLoad = false;
  for (auto& m : g.log) {
    // The flags gather over the whole log because the messages may stand anywhere in it. The
    // comparison is on the full text, colour tags included.
    falseShow |= m.text == "<color=#FFFFFF>Rewarded show was completed with value=False!</color>";
    failedLoad |= m.text == "<color=#FFFFFF>Interstitial load was failed!</color>";
    EXPECT_NE(m.severity, engine::Severity::Error) << m.text;
  }
  EXPECT_TRUE(falseShow);
  EXPECT_TRUE(failedLoad);
}

}  // namespace
