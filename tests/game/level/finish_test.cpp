// The ball count and defeat, the finish, the victory, the scale display, the pan obstacle
// and the restart button.
#include <gtest/gtest.h>

#include <cmath>

#include "game/level/finish.h"
#include "game/level/finish_watch.h"
#include "game/level/level_buttons.h"
#include "game/level/pan_obstacle.h"
#include "game/level/score.h"
#include "game/level/shared_state.h"
#include "game/level/victory.h"
#include "level_fixture.h"
#include "param_name.h"

using namespace game;

namespace {

// The base LevelFixture is built before these members, so the scene exists when they use it. The
// label must be declared before the counter, whose initialiser takes its address.
struct FinishTest : ::testing::Test, leveltest::LevelFixture {
  engine::ui::Text& label = scene().createObject("Score").addComponent<engine::ui::Text>();
  ScoreCounter& counter = [this]() -> ScoreCounter& {
    auto& c = scene().createObject("Counter").addComponent<ScoreCounter>();
    c.scoreText = &label;
    return c;
  }();
};

TEST_F(FinishTest, TheCountIsShownUntilAFinishFreezesIt) {
  levelPlay().scoreCounter.score = 5;
  frames(1);
  EXPECT_EQ(label.text, "5");
  levelPlay().scoreCounter.isFinish = true;
  levelPlay().scoreCounter.score = 7;
  frames(1);
  EXPECT_EQ(label.text, "5");
}

TEST_F(FinishTest, LosingTheLastBallFreezesTimeAndRequestsTheDefeatOnce) {
  frames(1);
  levelPlay().scoreCounter.score = 0;
  frames(1);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
  EXPECT_TRUE(app().transitionDefeat());
  app().transitionDefeat(false);  // what the end-of-frame cleanup does
  frames(3);
  EXPECT_FALSE(app().transitionDefeat());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
}

TEST_F(FinishTest, VictoryFollowsTheFirstBallByFourSeconds) {
  auto& victory = scene().createObject("Victory").addComponent<VictoryTrigger>();
  engine::GameObject& first = ball(100);
  engine::GameObject& second = ball(110);
  frames(1);
  victory.OnTriggerEnter(collider(first));
  victory.OnTriggerEnter(collider(second));
  EXPECT_EQ(std::count(log.begin(), log.end(), "victory"), 1);
  // At the play scale of 2.2 this is int(3.9 * 60 / 2.2) + 1 = 107 frames, or 3.92 s of game time.
  // The next call adds 5 frames and brings the total to 4.11 s, just past the delay.
  gameSeconds(3.9f);
  EXPECT_FALSE(app().transitionVictory());
  gameSeconds(0.15f);
  EXPECT_TRUE(app().transitionVictory());
}

TEST_F(FinishTest, TheFinishTakesTheCountOncePullsBallsAndFillsTheScale) {
  engine::GameObject& finish = spawn("prefabs/finish.json");
  engine::GameObject& b = ball();
  frames(1);
  levelPlay().scoreCounter.score = 600;
  script<Finish>(finish).OnTriggerEnter(collider(b));
  levelPlay().scoreCounter.score = 650;
  script<Finish>(finish).OnTriggerEnter(collider(b));
  EXPECT_TRUE(levelPlay().scoreCounter.isFinish);
  EXPECT_EQ(script<Finish>(finish).finalScore, 600);
  engine::Vector3 pull = finish.transform().find("Target")->position() - b.transform().position();
  engine::Vector3 v = b.getComponent<engine::RigidBody>()->velocity();
  EXPECT_NEAR(v.magnitude(), script<Finish>(finish).power, 1e-3);
  EXPECT_GT(script<Finish>(finish).power, 0);
  EXPECT_NEAR(engine::Vector3::dot(v.normalized(), pull.normalized()), 1, 1e-4);

  auto& scales = script<AnimateScales>(finish);
  scales.OnTriggerExit(collider(b));
  EXPECT_FLOAT_EQ(scales.animator->getFloat("SphereCount"), 2);
  levelPlay().scoreCounter.score = 1;
  scales.OnTriggerExit(collider(b));
  EXPECT_FLOAT_EQ(scales.finalScoreCount, 2);
}

TEST_F(FinishTest, TheConfettiStartsThreeSecondsAfterTheFirstBall) {
  engine::GameObject& finish = spawn("prefabs/finish.json");
  engine::GameObject& b = ball();
  frames(1);
  script<FinishParticle>(finish).OnTriggerEnter(collider(b));
  auto& confetti = *script<FinishParticle>(finish).particleSystem;
  // Runs 80 frames, 2.93 s at the play scale; the six frames of the next call reach 3.15 s.
  gameSeconds(2.9f);
  EXPECT_FALSE(confetti.isPlaying());
  gameSeconds(0.2f);
  EXPECT_TRUE(confetti.isPlaying());
}

// The finish rolls through the pan as every piece does. Arriving at the height of the pile
// (a pan held a little low, as a person holds it), nothing of it may sweep the balls off the
// pan's back end: the crowd that reached it is the crowd that is paid.
TEST_F(FinishTest, AFinishRollingThroughThePileSweepsNoBallOffThePan) {
  engine::GameObject& world = spawn("prefabs/world.json");
  world.transform().find("FinalStop")->setLocalPosition({55, 0, 0});
  engine::GameObject& pan = spawn("prefabs/pan.json");
  auto* panBody = pan.getComponent<engine::RigidBody>();
  panBody->isReferenceFrame = false;  // as every level authors its pan
  panBody->setMass(20000);
  // The bowl's slab at the height of the pile's top layer.
  spawn("prefabs/finish.json", {30, 3.5f, 0}, &world.transform());
  constexpr int kBalls = 36;  // two layers of nine by two, within the rims
  for (int i = 0; i < kBalls; ++i)
    spawn("prefabs/ball.json",
          {-4.0f + float(i % 9), 0.6f + float(i / 18), i % 18 < 9 ? -0.6f : 0.6f});
  gameSeconds(1);
  levelPlay().worldMove.isStartMoving = true;
  gameSeconds(8);  // the finish has passed the pan and come to its stop
  EXPECT_FALSE(levelPlay().worldMove.isStartMoving) << "the finish jammed against the pile";
  int onThePan = 0;
  for (const auto* ball : scene().findObjectsOfType<Sphere>())
    if (ball->transform().position().y > -1 && std::abs(ball->transform().position().x) < 5)
      ++onThePan;
  EXPECT_EQ(onThePan, kBalls);
}

// A finish in a rolling world: the watch ends the level when the world stops and no ball
// reaches the victory volume.
struct WatchCase {
  const char* name;
  bool rolled;        // the world rolled before it stopped
  bool victory;       // a ball entered the victory volume
  bool panFailure;    // the world was held by a pan failure, not its final stop
  float waitSeconds;  // game time after the stop
  bool defeat;
};

// FinishTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Watch : public FinishTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(Watch, LosesALevelWhoseBallsCanNoLongerReachTheFinish) {
  const WatchCase& c = GetParam();
  engine::GameObject& world = spawn("prefabs/world.json");
  engine::GameObject& finish = spawn("prefabs/finish.json", {0, -30, 0}, &world.transform());
  auto& watch = script<FinishWatch>(finish);
  frames(1);
  if (c.rolled) {
    levelPlay().worldMove.isStartMoving = true;
    frames(1);
  }
  if (c.panFailure)
    world.getComponent<engine::RigidBody>()->setKinematic(true);
  else
    levelPlay().worldMove.isStartMoving = false;
  if (c.victory) script<VictoryTrigger>(finish).isSphereEnter = true;
  gameSeconds(c.waitSeconds);
  EXPECT_EQ(app().transitionDefeat(), c.defeat);
  EXPECT_EQ(logged("no ball can reach the finish"), c.defeat);
  EXPECT_EQ(engine::Time::timeScale() == 0, c.defeat);
  EXPECT_LE(watch.stoppedSeconds, c.waitSeconds + 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Finish, Watch,
    ::testing::Values(WatchCase{"stoppedWithoutBalls", true, false, false, 5.1f, true},
                      WatchCase{"withinTheGrace", true, false, false, 4.8f, false},
                      WatchCase{"heldByAPanFailure", true, false, true, 5.1f, true},
                      WatchCase{"aBallReachedIt", true, true, false, 8, false},
                      WatchCase{"neverRolled", false, false, false, 8, false}),
    testnames::ByName());

struct ObstacleCase {
  const char* name;
  bool firstPanGone;  // the first pan left before the hit: the second pan breaks
};

class Obstacle : public FinishTest, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(Obstacle, BreaksThePanInPlayAndStopsTheWorld) {
  engine::GameObject& world = spawn("prefabs/world.json");
  engine::GameObject& first = spawn("prefabs/pan.json", {0, 0, 0});
  engine::GameObject& second = spawn("prefabs/pan_second.json", {0, 5, 0});
  engine::GameObject& obstacle = spawn("prefabs/pan_obstacle.json", {50, 0, 0});
  auto& fail = script<FailGame>(obstacle);
  fail.world = &world;
  fail.firstPan = &first;
  fail.secondPan = &second;
  frames(1);
  if (GetParam().firstPanGone) {  // as the pipe motion takes it: switched off, then destroyed
    first.setActive(false);
    engine::destroy(first);
    frames(1);
  }
  engine::GameObject& hit = GetParam().firstPanGone ? second : first;
  engine::Vector3 at = hit.transform().position();
  engine::Handle<engine::GameObject> alive(&hit);
  fail.OnTriggerEnter(collider(ball()));
  EXPECT_FALSE(fail.isFail);  // only a pan sets it off
  fail.OnTriggerEnter(collider(hit.transform().find("Floor")->gameObject()));
  frames(1);
  EXPECT_TRUE(world.getComponent<engine::RigidBody>()->isKinematic);
  EXPECT_FALSE(hit.activeSelf());
  EXPECT_FALSE(fail.isFail);
  int effects = 0;
  for (auto* o : scene().objects())
    if ((o->name() == "PanBreakDebris" || o->name() == "PanBreakSparks") &&
        engine::Vector3::distance(o->transform().position(), at) < 1e-4f)
      ++effects;
  EXPECT_EQ(effects, 2);
  gameSeconds(10);
  EXPECT_TRUE(alive) << "kept, switched off, for a revival to put back";
  EXPECT_FALSE(hit.activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Finish, Obstacle,
                         ::testing::Values(ObstacleCase{"firstPan", false},
                                           ObstacleCase{"secondPan", true}),
                         testnames::ByName());

TEST_F(FinishTest, RestartResetsTheCountTheWorldAndTimeButNotTheFinish) {
  levelPlay().scoreCounter.score = 0;
  levelPlay().scoreCounter.isFinish = true;
  levelPlay().worldMove.isStartMoving = true;
  engine::Time::setTimeScale(0);
  scene().createObject("Buttons").addComponent<UIbutton>().Restart();
  EXPECT_EQ(levelPlay().scoreCounter.score, 1);
  EXPECT_FALSE(levelPlay().worldMove.isStartMoving);
  EXPECT_TRUE(levelPlay().scoreCounter.isFinish);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), LevelTimeScale::kPlay);
}

TEST_F(FinishTest, ExitQuitsAndSaysSo) {
  scene().createObject("Buttons").addComponent<UIbutton>().Exit();
  EXPECT_TRUE(runtime->quitRequested());
  EXPECT_TRUE(logged("Exit"));
}

}  // namespace
