// The drag sampler, the pan and the world's motion.
#include <gtest/gtest.h>

#include "level_fixture.h"

using namespace game;
using engine::Vector3;

namespace {

struct PanTest : ::testing::Test, leveltest::LevelFixture {
  engine::GameObject& pan = spawn("prefabs/pan.json", {0, 0, 0});
  PanMove& move = *pan.getComponent<PanMove>();

  float nextX = -2;
  void dropBall() {
    spawn("prefabs/ball.json", {nextX++, 1, 0});
    frames(40);
  }
};

TEST_F(PanTest, ABallStartsTheWorldOnlyOnceTheGameHasStarted) {
  dropBall();
  EXPECT_FALSE(WorldMove::isStartMoving);
  EXPECT_FALSE(move.isStart);

  contexts().game.currentGameEntity()->isGameStarted(true);
  dropBall();
  EXPECT_TRUE(WorldMove::isStartMoving);
  EXPECT_TRUE(move.isStart);
}

TEST_F(PanTest, WithoutABallTheGameStartAloneDoesNotStart) {
  contexts().game.currentGameEntity()->isGameStarted(true);
  frames(30);
  EXPECT_FALSE(WorldMove::isStartMoving);
}

}  // namespace
