// The drag sampler, the pan and the world's motion.
#include <gtest/gtest.h>

#include "engine/anim/anim_module.h"
#include "engine/setup/modules.h"
#include "game/level/camera.h"
#include "game/level/drag_sampler.h"
#include "game/level/pan.h"
#include "game/level/playfield.h"
#include "game/level/shared_state.h"
#include "game/level/world.h"
#include "level_fixture.h"
#include "param_name.h"

using namespace game;
using engine::Vector3;

namespace {

// LevelFixture is a base, so its runtime and scene exist before the member initialisers spawn into
// them. The pan has no parent here, so no level root with a Playfield stands over it;
// PanInPlayfield covers that case.
struct PanTest : ::testing::Test, leveltest::LevelFixture {
  engine::GameObject& pan = spawn("prefabs/pan.json", {0, 0, 0});
  PanMove& move = *pan.getComponent<PanMove>();

  // The x of the next ball. It moves on by 1 with each drop (-2, then -1), so a new ball comes
  // down beside the earlier ones and not on top of them.
  float nextX = -2;
  void dropBall() {
    spawn("prefabs/ball.json", {nextX++, 1, 0});
    // 40 frames are about 1.47 s of game time (40 / 60 * 2.2), time for the ball to fall from a
    // height of 1 onto the pan.
    frames(40);
  }
};

TEST_F(PanTest, ABallStartsTheWorldOnlyOnceTheGameHasStarted) {
  dropBall();
  EXPECT_FALSE(levelPlay().worldMove.isStartMoving);
  EXPECT_FALSE(move.isStart);

  // The first ball came too early to start anything; with the game now started, the next one sets
  // both the world's flag and the pan's.
  contexts().game.currentGameEntity()->isGameStarted(true);
  dropBall();
  EXPECT_TRUE(levelPlay().worldMove.isStartMoving);
  EXPECT_TRUE(move.isStart);
}

TEST_F(PanTest, WithoutABallTheGameStartAloneDoesNotStart) {
  // The counterpart of the test above: the game has started but no ball is dropped, so the world's
  // flag must stay down.
  contexts().game.currentGameEntity()->isGameStarted(true);
  frames(30);
  EXPECT_FALSE(levelPlay().worldMove.isStartMoving);
}

}  // namespace

namespace {

struct DragCase {
  const char* name;
  int fingers;         // down at once in the last frame
  bool restAfterMove;  // the finger stays still for a frame after moving
  bool isMove;
  // The expected DeltaPosition.y: the finger moves 40 pixels and the sensitivity is 0.5, which
  // gives 20.
  float deltaY;
};

class Drag : public ::testing::Test,
             public leveltest::LevelFixture,
             public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drag, SamplesOneMovingFinger) {
  const DragCase& c = GetParam();
  auto& sampler = scene().createObject("Input").addComponent<InputSystem>();
  sampler.sensitivity = 0.5f;
  auto& in = runtime->input();
  in.fingerDown(0, {100, 100});
  // A frame runs between the press and the move so that the sampler sees the finger at 100 first
  // and then has a step of 40 pixels to measure.
  frames(1);
  in.fingerMove(0, {100, 140});
  frames(1);
  // A frame without any finger event: the drag must stay in force with its last value, not fall
  // back to 0.
  if (c.restAfterMove) frames(1);
  if (c.fingers == 2) {
    in.fingerDown(1, {300, 300});
    frames(1);
  }
  EXPECT_EQ(levelPlay().inputSystem.IsMove, c.isMove);
  EXPECT_FLOAT_EQ(levelPlay().inputSystem.DeltaPosition.y, c.deltaY);
}

// In the twoFingers case DeltaPosition keeps the 20 of the last move while IsMove drops to false,
// so the delta alone doesn't tell that a drag is going on.
INSTANTIATE_TEST_SUITE_P(Pan, Drag,
                         ::testing::Values(DragCase{"moving", 1, false, true, 20},
                                           DragCase{"resting", 1, true, true, 20},
                                           DragCase{"twoFingers", 2, false, false, 20}),
                         testnames::ByName());

TEST_F(PanTest, TheDragMovesThePanOnlyAfterTheFirstBall) {
  // The drag is written straight into the shared state, with no sampler in the scene to overwrite
  // it, and stays in force over both halves of the test.
  levelPlay().inputSystem.IsMove = true;
  levelPlay().inputSystem.DeltaPosition = {0, 3};
  frames(20);
  EXPECT_NEAR(pan.transform().position().y, 0, 1e-3);
  // Set by hand in place of a ball. At 3 units a second, 20 frames (0.73 s of game time) carry the
  // pan about 2.2 units, well past the 1 asked for below.
  move.isStart = true;
  frames(20);
  EXPECT_GT(pan.transform().position().y, 1);
  EXPECT_NEAR(pan.transform().position().x, 0, 1e-4);
}

TEST_F(PanTest, UntilTheRunStartsThePanHoldsItsHeight) {
  // A pan pushed down (by the hopping first ball, over hours of an open menu) comes back.
  frames(2);
  pan.transform().setPosition({0, -0.4f, 0});
  frames(3);
  EXPECT_NEAR(pan.transform().position().y, 0, 1e-3);
  contexts().game.currentGameEntity()->isGameStarted(true);
  pan.transform().setPosition({0, -0.4f, 0});
  frames(3);
  EXPECT_NEAR(pan.transform().position().y, 0, 1e-3);  // started, but no ball on it yet
}

// The pan under a level root that declares its playfield.
struct PlayfieldCase {
  const char* name;
  float startY;
  float dragY;  // the finger's velocity, held
  // The height after 4 s of game time with the drag held throughout.
  float endY;
};

class PanInPlayfield : public ::testing::Test,
                       public leveltest::LevelFixture,
                       public ::testing::WithParamInterface<PlayfieldCase> {};

TEST_P(PanInPlayfield, StopsAtItsEdges) {
  const PlayfieldCase& c = GetParam();
  engine::GameObject& level = scene().createObject("Level");
  auto& field = level.addComponent<Playfield>();
  field.bottom = -4;
  field.top = 8;
  engine::GameObject& pan = spawn("prefabs/pan.json", {0, c.startY, 0}, &level.transform());
  pan.getComponent<PanMove>()->isStart = true;
  levelPlay().inputSystem.IsMove = true;
  levelPlay().inputSystem.DeltaPosition = {0, c.dragY};
  // Long enough to meet an edge at full drag: 9 units a second would cover 36 units, three times
  // the 12 between bottom and top.
  gameSeconds(4);
  EXPECT_NEAR(pan.transform().position().y, c.endY, 0.02f);
}

// "within" ends at 4 because it runs out of time, not because of an edge: 1 unit a second for 4 s.
// The last two cases start at 10, above the top of 8: an upward drag leaves the pan where it is,
// while a downward one takes it back in and on to the bottom.
INSTANTIATE_TEST_SUITE_P(Pan, PanInPlayfield,
                         ::testing::Values(PlayfieldCase{"up", 0, 9, 8},
                                           PlayfieldCase{"down", 0, -9, -4},
                                           PlayfieldCase{"within", 0, 1, 4},
                                           PlayfieldCase{"aboveGoesNoHigher", 10, 3, 10},
                                           PlayfieldCase{"aboveComesBack", 10, -9, -4}),
                         testnames::ByName());

TEST(PlayfieldVelocity, KeepsThePanInTheBandOverOneStep) {
  Playfield field;
  field.bottom = -4;
  field.top = 8;
  EXPECT_FLOAT_EQ(field.clampVelocity(0, 3, 0.02f), 3);
  // A full step at 30 would end at 8.5, so the speed is cut to what just reaches the edge: (8 -
  // 7.9) / 0.02 = 5. The tolerance is there because dividing by so short a step magnifies the
  // rounding of 7.9f fifty times.
  EXPECT_NEAR(field.clampVelocity(7.9f, 30, 0.02f), 5, 1e-3);
  EXPECT_NEAR(field.clampVelocity(-3.9f, -30, 0.02f), -5, 1e-3);
  // On the edge, or beyond it as in the next check, a velocity pointing further out becomes 0.
  EXPECT_FLOAT_EQ(field.clampVelocity(8, 1, 0.02f), 0);
  EXPECT_FLOAT_EQ(field.clampVelocity(-6, -1, 0.02f), 0);
  EXPECT_FLOAT_EQ(field.clampVelocity(-6, 2, 0.02f), 2);  // back in at its own speed
}

TEST_F(PanTest, ThePanLeavesWhenItsStopPointComesWithinReach) {
  engine::GameObject& stop = spawn("prefabs/stop_point.json", {41, 0, 0});
  move.stopPoint = &stop.transform();
  // The handle turns false once the pan is destroyed. The references pan and move dangle from then
  // on, so the end of the test may ask only the handle.
  engine::Handle<engine::GameObject> alive(&pan);
  frames(3);
  EXPECT_TRUE(alive);
  // The reach lies between the two positions tried: a stop point 41 units ahead leaves the pan
  // alone, one at 40 removes it.
  stop.transform().setPosition({40, 0, 0});
  frames(3);
  EXPECT_FALSE(alive);
}

struct WorldTest : ::testing::Test, leveltest::LevelFixture {
  engine::GameObject& world = spawn("prefabs/world.json");
  // A child of the world, so it travels with it as the world rolls towards negative x.
  engine::Transform& finalStop = *world.transform().find("FinalStop");
};

TEST_F(WorldTest, TheSimpleWorldRollsUntilItsStopPointReaches17) {
  // The stop point has 13 units to travel, from 30 to 17.
  finalStop.setLocalPosition({30, 0, 0});
  frames(5);
  EXPECT_EQ(world.transform().position().x, 0);  // still until a ball starts it
  levelPlay().worldMove.isStartMoving = true;
  // The frame limit ends the loop even if the world never stops, and the check after it then fails
  // instead of the test hanging.
  for (int i = 0; i < 200 && levelPlay().worldMove.isStartMoving; ++i) frames(1);
  EXPECT_FALSE(levelPlay().worldMove.isStartMoving);
  // The distance rolled in one fixed step: the first three factors give the velocity, the last one
  // the time. With a step of 0.02 s and a speed of 12.25 that is 24.5 units a second, or 0.49 a
  // step.
  float stepLength = engine::Time::fixedDeltaTime() * levelPlay().worldMove.speed * 100 *
                     engine::Time::fixedDeltaTime();
  EXPECT_LE(finalStop.position().x, 17);
  // The stop is noticed only between steps, so the point may end somewhat past 17; three steps are
  // allowed.
  EXPECT_GT(finalStop.position().x, 17 - 3 * stepLength);
  float stoppedAt = world.transform().position().x;
  frames(10);
  // At most one more step may follow after the flag drops, with 1% for rounding.
  EXPECT_NEAR(world.transform().position().x, stoppedAt, stepLength * 1.01f);
  EXPECT_EQ(world.getComponent<engine::RigidBody>()->velocity(), engine::Vector3::zero());
}

TEST_F(WorldTest, ItPublishesItsSpeedWhenCreated) {
  // No frame has run yet, so the speed must be there as soon as the prefab is spawned.
  EXPECT_FLOAT_EQ(levelPlay().worldMove.speed, 12.25f);
}

TEST_F(WorldTest, TheCameraSwitchHappensOnceSlowsTimeAndPlaysTheFinalDolly) {
  // The fixture adds only physics; the Animator of the dolly needs this module to play its states.
  runtime->addModule<engine::AnimationModule>();
  engine::GameObject& rig = spawn("prefabs/camera_rig.json");
  auto& cameras = scene().createObject("Switch").addComponent<ChangeCamera>();
  auto camera = [&](const char* path) {
    return rig.transform().find(path)->gameObject().getComponent<engine::Camera>();
  };
  engine::Camera* final = camera("FinalDolly/Final");
  cameras.main = camera("Main");
  cameras.input = camera("Input");
  cameras.final = final;
  cameras.animator =
      rig.transform().find("FinalDolly")->gameObject().getComponent<engine::Animator>();
  ASSERT_TRUE(cameras.animator);
  // This is the transform of the whole rig, not of the Main camera inside it.
  cameras.mainCamera = &rig.transform();
  cameras.stopPoint = &finalStop;
  frames(2);
  EXPECT_TRUE(camera("Main")->enabled());
  EXPECT_FALSE(final->enabled());
  EXPECT_EQ(cameras.animator->currentState(), "Idle");
  engine::Vector3 before = final->transform().position();
  // Puts the stop point at the x that triggers the switch, without rolling the world there.
  finalStop.setPosition({17, 0, 0});
  frames(2);
  EXPECT_FALSE(camera("Main")->enabled());
  EXPECT_FALSE(camera("Input")->enabled());
  EXPECT_TRUE(final->enabled());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), LevelTimeScale::kFinalCamera);
  EXPECT_FALSE(cameras.triggerState);
  EXPECT_EQ(cameras.animator->currentState(), "Dolly");
  // gameSeconds divides by the time scale now in force, so it runs as many frames as the slowed
  // time needs for 3.5 s.
  gameSeconds(3.5f);
  // The final camera has pushed in towards the track, and stays there.
  EXPECT_NEAR(final->transform().position().z - before.z, 5.2f, 0.01f);
  // The stop point still stands at 17, so a switch that could fire again would turn this camera
  // off once more.
  camera("Main")->setEnabled(true);
  frames(2);
  EXPECT_TRUE(camera("Main")->enabled());  // not switched a second time
}

}  // namespace

namespace {

TEST_F(WorldTest, APipeWorldBreaksTheFirstPanAndHandsOverToTheSecond) {
  engine::addPresentationModules(*runtime);  // the effects play out
  auto prefab = [this](const char* path) {
    return engine::PrefabRef{path, runtime->resources().load<engine::Prefab>(path)};
  };
  engine::GameObject& rig = spawn("prefabs/camera_rig.json");
  engine::GameObject& first = spawn("prefabs/pan.json");
  engine::GameObject& second = spawn("prefabs/pan_second.json", {-10, 0, 0});
  engine::GameObject& relocateAt = scene().createObject("Relocate");
  engine::GameObject& backSide = scene().createObject("BackSide");
  backSide.setActive(false);
  auto& relocate = relocateAt.addComponent<RelocateSecondPan>();
  relocate.secondPan = &second;
  relocate.backSideOfPan = &backSide;
  auto& mover = *world.getComponent<WorldMove>();
  // Selects the pipe course: the world waits while the camera moves on to the second pan, and
  // rolls again after the handover.
  mover.simpleMove = false;
  // The start point is a child of the world, while the stop point below stands free of it, 2 units
  // along the track.
  mover.cameraStartMovePoint =
      &spawn("prefabs/camera_point.json", {-1, 0, 0}, &world.transform()).transform();
  mover.cameraStopMovePoint = &spawn("prefabs/camera_point.json", {2, 0, 0}).transform();
  mover.mainCamera = rig.getComponent<engine::RigidBody>();
  mover.newPan = second.getComponent<engine::RigidBody>();
  mover.oldPan = &first;
  mover.relocateSecondPan = &relocate;
  mover.destroyPanParticle1 = prefab("prefabs/effects/pan_break_debris.json");
  mover.destroyPanParticle2 = prefab("prefabs/effects/pan_break_sparks.json");
  // Taken before the break, since both effects must appear at this place and the pan is gone by
  // the end.
  engine::Vector3 breakAt = first.transform().child(0).position();
  engine::Handle<engine::GameObject> firstAlive(&first);
  levelPlay().worldMove.isStartMoving = true;

  frames(1);
  // After one frame the first pan is only switched off; it is destroyed at the handover further
  // down.
  EXPECT_FALSE(first.activeSelf());
  EXPECT_EQ(count("PanBreakDebris") + count("PanBreakSparks"), 2);
  for (auto* o : scene().objects()) {
    // rfind with position 0 matches only at the start of the name, so this picks out both effects.
    if (o->name().rfind("PanBreak", 0) == 0) {
      EXPECT_EQ(o->transform().position(), breakAt);
    }
  }
  // The camera rig is already on its way while the world still stands at 0.
  EXPECT_GT(rig.transform().position().x, 0);
  EXPECT_EQ(world.transform().position().x, 0);

  for (int i = 0; i < 20 && !mover.isStopMoveCamera; ++i) frames(1);
  ASSERT_TRUE(mover.isStopMoveCamera);
  // The handover shows one frame after the camera has stopped: the old pan destroyed, the second
  // one released and placed under the relocation point.
  frames(1);
  EXPECT_FALSE(firstAlive);
  EXPECT_FALSE(second.getComponent<engine::RigidBody>()->isKinematic);
  EXPECT_TRUE(relocate.trigger);
  EXPECT_EQ(second.transform().parent(), &relocateAt.transform());
  EXPECT_TRUE(backSide.activeSelf());
  frames(2);
  EXPECT_LT(world.transform().position().x, 0);  // rolling again
  // The effects end themselves once their particles and sounds are done.
  gameSeconds(6);
  EXPECT_EQ(count("PanBreakDebris") + count("PanBreakSparks"), 0);
}

}  // namespace

namespace {

// The play camera keeps the offset it starts at from the pan in play; in a pipe level it
// follows the balls' centre down the chute, and the second pan once they ride in it.
TEST_F(PanTest, ThePlayCameraFollowsThePanThenTheBallsDownThePipe) {
  engine::GameObject& first = scene().createObject("Pan");
  engine::GameObject& second = scene().createObject("SecondPan");
  second.transform().setPosition({26, -8, 0});
  engine::GameObject& camera = scene().createObject("Camera");
  camera.transform().setPosition({-12, 5, -6});
  auto& follow = camera.addComponent<FollowPan>();
  follow.pan = &first;
  follow.secondPan = &second;
  // Each wait of 2 s below is 20 times this lag, so the camera has settled to within the 0.05
  // tolerance.
  follow.lag = 0.1f;
  engine::GameObject& ball = spawn("prefabs/ball.json", {0, 0.5f, 0});
  // Kinematic, so that the ball stays where the test puts it instead of falling.
  ball.getComponent<engine::RigidBody>()->setKinematic(true);
  auto expectCamera = [&](Vector3 at, const char* when) {
    Vector3 p = camera.transform().position();
    EXPECT_NEAR(p.x, at.x, 0.05f) << when;
    EXPECT_NEAR(p.y, at.y, 0.05f) << when;
    EXPECT_NEAR(p.z, at.z, 0.05f) << when;
  };
  // Lets the camera take its offset, (-12, 5, -6), while the pan still stands at the origin.
  frames(2);
  first.transform().setPosition({0, 4, 0});
  ball.transform().setPosition({0, 4.5f, 0});
  gameSeconds(2);
  // The pan's height of 4 plus 5 gives 9. Following the ball at 4.5 would give 9.5 and fail.
  expectCamera({-12, 9, -6}, "over the first pan");
  first.setActive(false);  // broken: the balls roll down the chute
  ball.transform().setPosition({12, -4, 0});
  gameSeconds(2);
  // No pan to follow here, so the ball's own position counts: (12, -4, 0) plus the offset is (0,
  // 1, -6).
  expectCamera({0, 1, -6}, "with the balls on the chute");
  ball.transform().setPosition({26, -7.5f, 0});
  gameSeconds(2);
  // The ball is now in the second pan, and the target is that pan at -8, not the ball at -7.5: -8
  // + 5 = -3.
  expectCamera({14, -3, -6}, "over the second pan");
  second.transform().setPosition({26, -4, 0});
  ball.transform().setPosition({26, -3.5f, 0});
  gameSeconds(2);
  expectCamera({14, 1, -6}, "after the second pan");
}

}  // namespace
