// Gates, walls, blocks and removal zones acting on balls.
#include <gtest/gtest.h>

#include "engine/render/components.h"
#include "game/level/ball.h"
#include "game/level/block.h"
#include "game/level/gate.h"
#include "game/level/shared_state.h"
#include "game/level/wall.h"
#include "game/level/zone.h"
#include "game/pool/pool.h"
#include "level_fixture.h"
#include "param_name.h"

using namespace game;

namespace {

struct SphereTest : ::testing::Test, leveltest::LevelFixture {};

// One gate setting with the passes made through it. The score and the balls are counted apart:
// startScore sets only the number, and the scene still starts with a single ball.
struct GateCase {
  const char* name;
  // A pass by a ready ball adds one less than this, so 3 makes two clones.
  int multiplyCount;
  // Added by the first successful pass only; later passes get just the multiplication.
  int increaceCount;
  int passes;
  float wait;  // game seconds after each pass; the ball cools down for 0.5
  int startScore;
  int score;
  int balls;
  const char* label;
};

class Gates : public SphereTest, public ::testing::WithParamInterface<GateCase> {};

// Sends the same original ball through the gate each time. That is why a second pass of x3 gives
// 1, 3, 5 and not 9.
TEST_P(Gates, MultiplyEveryReadyBallAndAddOnce) {
  const GateCase& c = GetParam();
  engine::GameObject& gate = spawn("prefabs/gate_multiply.json");
  auto& gateScript = script<MultiplySphere>(gate);
  // Both counts go in before the first frame runs, and the label is compared with them at the end.
  gateScript.multiplyCount = c.multiplyCount;
  gateScript.increaceCount = c.increaceCount;
  engine::GameObject& b = ball();
  levelPlay().scoreCounter.score = c.startScore;
  frames(1);
  for (int i = 0; i < c.passes; ++i) {
    gateScript.OnTriggerExit(collider(b));
    // The clones come a little after the exit, so this wait also lets them and the score arrive
    // before the checks.
    gameSeconds(c.wait);
  }
  EXPECT_EQ(levelPlay().scoreCounter.score, c.score);
  EXPECT_EQ(balls(), c.balls);
  EXPECT_EQ(gateScript.textCount->text, c.label);
}

// TimesTwoPlusFive goes 1 + 1 + 5 = 7, then 8 as the five are not given again, and its label shows
// the addition. SecondPassWhileCooling comes back after 0.2 s, inside the 0.5 s, and adds nothing.
// With both counts 0 the label still reads x3. At a score of 1000, x5 would add four balls but
// adds one.
INSTANTIATE_TEST_SUITE_P(
    Sphere, Gates,
    ::testing::Values(GateCase{"TimesThreeOnce", 3, 0, 1, 0.6f, 1, 3, 3, "x3"},
                      GateCase{"TimesThreeTwice", 3, 0, 2, 0.6f, 1, 5, 5, "x3"},
                      GateCase{"SecondPassWhileCooling", 3, 0, 2, 0.2f, 1, 3, 3, "x3"},
                      GateCase{"TimesTwoPlusFive", 2, 5, 2, 0.6f, 1, 8, 8, "+5"},
                      GateCase{"PlusFourOnly", 0, 4, 2, 0.6f, 1, 5, 5, "+4"},
                      GateCase{"TimesOne", 1, 0, 1, 0.6f, 1, 1, 1, "x1"},
                      GateCase{"NothingToDo", 0, 0, 1, 0.6f, 1, 1, 1, "x3"},
                      // at the cap: exactly one more clone, then none
                      GateCase{"AtTheCap", 5, 0, 2, 0.6f, 1000, 1001, 2, "x5"}),
    testnames::ByName());

TEST_F(SphereTest, ABallDestroyedBeforeTheDelayMakesNoClonesAndLeavesTheAdditionPending) {
  engine::GameObject& gate = spawn("prefabs/gate_add.json");
  engine::GameObject& b = ball();
  frames(1);
  script<MultiplySphere>(gate).OnTriggerExit(collider(b));
  // Destroyed right after the exit, while the gate is still waiting to clone. Destroying a ball
  // this way does not lower the score, so it stays 1.
  engine::destroy(b);
  gameSeconds(0.2f);
  EXPECT_EQ(levelPlay().scoreCounter.score, 1);
  EXPECT_EQ(balls(), 0);
  // False means the addition has not been given yet, so a later ball can still collect it.
  EXPECT_FALSE(script<MultiplySphere>(gate).isIcreaseNow);
}

TEST_F(SphereTest, ClonesGoUnderTheLevelObjectWithTheBallsVelocity) {
  engine::GameObject& level = scene().createObject("Level");
  // The clones' parent comes from the level entity, so the object has to be registered there
  // before the gate acts.
  contexts().game.currentGameLevelEntity()->AddLevelObject(
      engine::Handle<engine::GameObject>(&level));
  engine::GameObject& gate = spawn("prefabs/gate_multiply.json");
  engine::GameObject& b = ball();
  frames(1);
  script<MultiplySphere>(gate).OnTriggerExit(collider(b));
  // Checked in the frame they are made, before the overlapping clones push each other.
  for (int i = 0; i < 10 && level.transform().childCount() == 0; ++i) frames(1);
  // The gate is used as the prefab sets it up, x3, hence two clones beside the original.
  ASSERT_EQ(level.transform().childCount(), 2u);
  for (engine::Transform* clone : level.transform().children()) {
    engine::Vector3 offset = clone->gameObject().getComponent<engine::RigidBody>()->velocity() -
                             b.getComponent<engine::RigidBody>()->velocity();
    // A clone takes the ball's velocity with a deviation of at most 3 on each axis.
    for (float axis : {offset.x, offset.y, offset.z}) EXPECT_LE(std::abs(axis), 3.0f);
  }
}

// A wall of N lets N balls through and breaks on the one after. With 2 the label goes -2, -1, -0,
// and the third ball turns it to 0 and takes the wall away.
TEST_F(SphereTest, AWallOfTwoBreaksOnTheThirdBall) {
  engine::GameObject& wall = spawn("prefabs/wall.json");
  auto& counter = script<DeleteSphereWall>(wall);
  counter.ballCountToDestroyWall = 2;
  engine::GameObject& first = ball(100);
  engine::GameObject& second = ball(110);
  engine::GameObject& third = ball(120);
  frames(1);
  EXPECT_EQ(counter.wallText->text, "-2");

  counter.OnTriggerEnter(collider(first));
  EXPECT_EQ(counter.wallText->text, "-1");
  // This mark is what keeps the same ball from being counted again by this wall.
  EXPECT_TRUE(script<Sphere>(first).isTouchWall);
  EXPECT_EQ(first.layer(), BallLayers::kColliding);
  EXPECT_EQ(first.getComponent<engine::MeshRenderer>()->material.path,
            "prefabs/materials/ball_touched.json");
  EXPECT_EQ(first.getComponent<engine::RigidBody>()->velocity(), (engine::Vector3{-20, -2, 0}));

  counter.OnTriggerEnter(collider(first));  // already touched: not counted
  EXPECT_EQ(counter.wallText->text, "-1");
  counter.OnTriggerEnter(collider(second));
  EXPECT_EQ(counter.wallText->text, "-0");
  // A frame runs so that a wall already due for removal would be gone by the next check.
  frames(1);
  EXPECT_TRUE(wall.activeInHierarchy());

  // The reference to the wall is of no use once the object is destroyed; the handle turns false
  // instead. Removal shows only after the frame below.
  engine::Handle<engine::GameObject> alive(&wall);
  counter.OnTriggerEnter(collider(third));
  EXPECT_EQ(counter.wallText->text, "0");
  frames(1);
  EXPECT_FALSE(alive);
}

TEST_F(SphereTest, AWallTouchedBallPassesBlocksAndOtherWalls) {
  engine::GameObject& wall = spawn("prefabs/wall.json");
  engine::GameObject& other = spawn("prefabs/wall.json", {0, 10, 0});
  engine::GameObject& block = spawn("prefabs/block.json", {0, 20, 0});
  engine::GameObject& b = ball();
  frames(1);
  // Has to come first: this touch marks the ball, and the mark makes the other wall and the block
  // ignore it.
  script<DeleteSphereWall>(wall).OnTriggerEnter(collider(b));
  script<DeleteSphereWall>(other).OnTriggerEnter(collider(b));
  script<ContactWithBlock>(block).OnTriggerEnter(collider(b));
  frames(1);
  // The other wall still has the whole count it was spawned with.
  EXPECT_EQ(script<DeleteSphereWall>(other).ballCountToDestroyWall, 5);
  EXPECT_EQ(levelPlay().scoreCounter.score, 1);
  EXPECT_EQ(balls(), 1);
}

TEST_F(SphereTest, ABlockShowsTenDeathEffectsAndKillsOnWithout) {
  engine::GameObject& block = spawn("prefabs/block.json");
  auto& kill = script<ContactWithBlock>(block);
  // The pool is run by hand here, so the effects stay mere requests until execute is called below.
  PoolSystemGroup pool(contexts());
  std::vector<engine::GameObject*> victims;
  // Eleven balls, one more than the effect limit, 10 apart from each other.
  for (int i = 0; i < 11; ++i) victims.push_back(&ball(float(100 + 10 * i)));
  // Matches the eleven balls, so ending at 0 shows that each death took one point, the eleventh
  // included.
  levelPlay().scoreCounter.score = 11;
  frames(1);
  for (auto* v : victims) kill.OnTriggerEnter(collider(*v));
  frames(1);
  EXPECT_EQ(levelPlay().scoreCounter.score, 0);
  EXPECT_EQ(balls(), 0);
  EXPECT_EQ(kill.particalInstatiate, 10);
  // The death effect is pooled: ten requests, ten effects when the pool serves them.
  pool.execute();
  int shown = 0;
  // The condition counts as 0 or 1, so only effects active in the scene are added up.
  for (auto* o : scene().objects()) shown += o->name() == "BallDeath" && o->activeInHierarchy();
  EXPECT_EQ(shown, 10);
}

TEST_F(SphereTest, ARemovalZoneCountsABallOnceAndTakesItASecondLater) {
  engine::GameObject& zone = spawn("prefabs/removal_zone.json");
  engine::GameObject& b = ball();
  // Starts at 2 so that a wrong second count would show as 0 instead of 1.
  levelPlay().scoreCounter.score = 2;
  frames(1);
  script<DeleteSphere>(zone).OnTriggerExit(collider(b));
  script<DeleteSphere>(zone).OnTriggerExit(collider(b));
  EXPECT_EQ(levelPlay().scoreCounter.score, 1);
  // The point is lost at once, but the ball stays for a second: still there at 0.9 s, gone at 1.1
  // s.
  gameSeconds(0.9f);
  EXPECT_EQ(balls(), 1);
  gameSeconds(0.2f);
  EXPECT_EQ(balls(), 0);
}

// No script is called by hand here: gravity, the trigger, the delay and the cloning work together.
// A result above 3 would mean that clones are multiplied as well.
TEST_F(SphereTest, ABallFallingThroughAGateBecomesThree) {
  spawn("prefabs/gate_multiply.json");
  ball(0).transform().setPosition({0, 4, 0});
  gameSeconds(2);
  EXPECT_EQ(levelPlay().scoreCounter.score, 3);
  EXPECT_EQ(balls(), 3);
}

}  // namespace
