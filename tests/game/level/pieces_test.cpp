// The smaller pieces: bouncers, collectors, the ball-collision and launch-pad zones, the side
// check and the piece sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "game/level/ball.h"
#include "game/level/bouncer.h"
#include "game/level/collector.h"
#include "game/level/pan.h"
#include "game/level/piece_sound.h"
#include "game/level/zone.h"
#include "level_fixture.h"
#include "param_name.h"

using namespace game;

namespace {

// The tests call the scripts' trigger and collision methods directly with real scene objects, so a
// contact happens exactly when the test asks for it. Only the drop test below leaves the contact
// to the simulation.
struct PiecesTest : ::testing::Test, leveltest::LevelFixture {
  // Fills in by hand the collision a script would be given. The result points into the other
  // object and owns nothing, so it is good only while that object lives.
  static engine::Collision collisionWith(engine::GameObject& other) {
    engine::Collision c;
    c.collider = &collider(other);
    c.rigidBody = other.getComponent<engine::RigidBody>();
    c.gameObject = &other;
    return c;
  }
  // Dereferences the component unchecked, so it is only for objects that have a rigid body.
  static engine::RigidBody& body(engine::GameObject& ball) {
    return *ball.getComponent<engine::RigidBody>();
  }
  // A ball and something that is not one (a launch pad), far from the pieces, one frame on.
  struct Visitors {
    engine::GameObject& ball;
    engine::GameObject& pad;
  };
  // The struct holds references, so after auto [b, pad] both names still stand for the scene's own
  // objects, and a change made by a script shows through them.
  Visitors visitors() {
    engine::GameObject& b = ball(100);
    engine::GameObject& pad = spawn("prefabs/ball_range.json", {100, 30, 0});
    frames(1);
    return {b, pad};
  }
};

// The sign lets one pair of bounds serve both directions: for -1, an upward limit of power becomes
// a downward one.
struct BounceCase {
  const char* name;
  float ballY;  // relative to the bouncer
  float sign;   // of the velocity it leaves with
};

class Bouncer : public PiecesTest, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(Bouncer, ThrowsTheBallStraightAwayFromItsSide) {
  engine::GameObject& bouncer = spawn("prefabs/bouncer.json", {100, 10, 0});
  auto& bounce = script<AddForceToSphere>(bouncer);
  engine::GameObject& b = ball(100);
  b.transform().setPosition({100, 10 + GetParam().ballY, 0});
  frames(1);
  // Set after the frame, so the script meets exactly this velocity. No component is zero: if the
  // bounce added to the old velocity instead of replacing it, x would stay 5 and z would stay 2.
  body(b).setVelocity({5, -3, 2});
  bounce.OnCollisionEnter(collisionWith(b));
  engine::Vector3 v = body(b).velocity();
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.z, 0);
  // The speed may vary between 90 and 100 percent of the power. With a power of 12 that is 10.8 to
  // 12, times the sign.
  EXPECT_GE(v.y * GetParam().sign, 0.9f * bounce.power);
  EXPECT_LE(v.y * GetParam().sign, bounce.power);
  EXPECT_EQ(bounce.physicsBody.get(), &body(b));
  EXPECT_FALSE(body(b).isKinematic);
}

// LevelWithIt fixes the boundary: a ball at exactly the bouncer's height is thrown up, like one
// above it.
INSTANTIATE_TEST_SUITE_P(Pieces, Bouncer,
                         ::testing::Values(BounceCase{"FromAbove", 0.5f, 1},
                                           BounceCase{"LevelWithIt", 0, 1},
                                           BounceCase{"FromBelow", -0.5f, -1}),
                         testnames::ByName());

TEST_F(PiecesTest, ABallDroppedOnABouncerFliesHigh) {
  spawn("prefabs/bouncer.json", {0, 0, 0});
  engine::GameObject& b = ball(0);
  b.transform().setPosition({0, 2, 0});
  float highest = 0;
  // The peak is gathered frame by frame, since the ball comes down again and its last position
  // would say nothing about how high it went.
  for (int i = 0; i < 90; ++i) {
    frames(1);
    highest = std::max(highest, b.transform().position().y);
  }
  // At 10.8–12 m/s it climbs about 6 m; dropped without a bounce it would never pass 2.
  EXPECT_GT(highest, 4.5f);
}

TEST_F(PiecesTest, ACollectorPullsTowardsItsTargetAndAStrongOneOverrides) {
  // Collectors at (100, 3): their targets at (103, 3), about 45 degrees up from the ball.
  engine::GameObject& plain = spawn("prefabs/collector.json", {100, 3, 0});
  engine::GameObject& strong = spawn("prefabs/collector_strong.json", {100, 3, 0});
  engine::GameObject& b = ball(100);
  frames(1);
  // Measured after the frame, from where the ball is now, because the expected velocities below
  // are built from this direction.
  engine::Vector3 d =
      (script<CollectSphere>(plain).target->position() - b.transform().position()).normalized();
  // Target minus ball is about (3, 3, 0), which normalizes to 0.707 on x and y. If the layout is
  // off, the test stops here.
  ASSERT_NEAR(d.x, std::sqrt(0.5f), 0.01f);
  // Reads the body afresh at each call and allows a small rounding error on each axis.
  auto expectVelocity = [&](engine::Vector3 expected) {
    engine::Vector3 v = body(b).velocity();
    EXPECT_NEAR(v.x, expected.x, 1e-4f);
    EXPECT_NEAR(v.y, expected.y, 1e-4f);
    EXPECT_NEAR(v.z, expected.z, 1e-4f);
  };
  body(b).setVelocity({1, 0, 2});
  script<CollectSphere>(plain).OnTriggerEnter(collider(b));
  // The plain collector adds 4 along the direction to what the ball had: {1, 0, 2} becomes about
  // {3.83, 2.83, 2}.
  expectVelocity({1 + 4 * d.x, 4 * d.y, 2});
  script<CollectSphereStrong>(strong).OnTriggerEnter(collider(b));
  // The strong one replaces the velocity with 8 along the direction, about {5.66, 5.66, 0}. Had it
  // added, z would still be 2.
  expectVelocity({8 * d.x, 8 * d.y, 0});
  // Anything that is not a ball is left alone.
  engine::GameObject& crate = spawn("prefabs/ball_range.json", {100, 50, 0});
  script<CollectSphereStrong>(strong).OnTriggerEnter(collider(crate));
  expectVelocity({8 * d.x, 8 * d.y, 0});
}

TEST_F(PiecesTest, CollisionZonesSetTheLayerOfBallsLeavingThem) {
  engine::GameObject& on = spawn("prefabs/ball_collision_on.json", {100, 10, 0});
  engine::GameObject& off = spawn("prefabs/ball_collision_off.json", {100, 20, 0});
  auto [b, pad] = visitors();
  // Read before any zone acts, so that the last check compares with the layer the pad came with.
  int padLayer = pad.layer();
  script<DeActivateBallCollision>(off).OnTriggerExit(collider(b));
  EXPECT_EQ(b.layer(), BallLayers::kApart);
  // The ball is in kApart by now, so this check passes only if the zone really changes the layer
  // back.
  script<ActivateBallCollision>(on).OnTriggerExit(collider(b));
  EXPECT_EQ(b.layer(), BallLayers::kColliding);
  script<DeActivateBallCollision>(off).OnTriggerExit(collider(pad));
  EXPECT_EQ(pad.layer(), padLayer);
}

TEST_F(PiecesTest, ThePadRemoverTakesOnlyLaunchPads) {
  engine::GameObject& remover = spawn("prefabs/ball_range_off.json", {100, 10, 0});
  auto [b, pad] = visitors();
  script<DeactivateBallRange>(remover).OnTriggerEnter(collider(b));
  EXPECT_TRUE(b.activeSelf());
  // The pad is switched off, not destroyed, so its reference can still be read afterwards.
  script<DeactivateBallRange>(remover).OnTriggerEnter(collider(pad));
  EXPECT_FALSE(pad.activeSelf());
}

TEST_F(PiecesTest, TheSideCheckLogsBallsOnly) {
  engine::GameObject& side = spawn("prefabs/check_side.json", {100, 10, 0});
  auto [b, pad] = visitors();
  // The pad goes first: once the ball has been logged, the message could no longer be shown to be
  // absent.
  script<CheckSide>(side).OnTriggerEnter(collider(pad));
  EXPECT_FALSE(logged("touch CheckSide"));
  script<CheckSide>(side).OnTriggerEnter(collider(b));
  EXPECT_TRUE(logged("touch CheckSide"));
}

TEST_F(PiecesTest, APieceSoundPlaysForTheFirstBallThenRestsASecond) {
  engine::GameObject& gate = spawn("prefabs/gate_multiply.json", {100, 10, 0});
  auto& sound = script<MultiplySphereSound>(gate);
  engine::GameObject& first = ball(100);
  engine::GameObject& second = ball(110);
  frames(1);
  // Stops the test before the dereference on the next line if the script has no source.
  ASSERT_TRUE(sound.audioSource);
  engine::AudioSource& source = *sound.audioSource;
  EXPECT_FALSE(source.isPlaying());
  sound.OnTriggerEnter(collider(first));
  EXPECT_TRUE(source.isPlaying());
  EXPECT_FALSE(sound.trigger);
  // Stopped by hand, so that a source found playing later must have been started by a later ball.
  source.stop();
  // 0.9 s is inside the rest and 1.1 s is past it. The second ball, refused at 0.9, does not start
  // the rest again, or trigger would still be false at 1.1.
  gameSeconds(0.9f);
  sound.OnTriggerEnter(collider(second));
  EXPECT_FALSE(source.isPlaying());
  gameSeconds(0.2f);
  EXPECT_TRUE(sound.trigger);
  sound.OnTriggerEnter(collider(second));
  EXPECT_TRUE(source.isPlaying());
}

TEST_F(PiecesTest, ThePanClicksForBallHitsAFifthOfASecondApart) {
  engine::GameObject& pan = spawn("prefabs/pan.json", {100, 10, 0});
  auto& sound = script<PanSounds>(pan);
  auto [b, pad] = visitors();
  ASSERT_TRUE(sound.audioSource);
  engine::AudioSource& source = *sound.audioSource;
  sound.OnCollisionEnter(collisionWith(pad));
  EXPECT_FALSE(source.isPlaying());
  // The pad's hit made no sound and started no pause either, so the ball clicks at once.
  sound.OnCollisionEnter(collisionWith(b));
  EXPECT_TRUE(source.isPlaying());
  source.stop();
  gameSeconds(0.1f);
  sound.OnCollisionEnter(collisionWith(b));
  EXPECT_FALSE(source.isPlaying());
  // Now 0.25 s after the click but only 0.15 s after the refused hit: the pause of 0.2 s counts
  // from the last click, not from the last hit.
  gameSeconds(0.15f);
  sound.OnCollisionEnter(collisionWith(b));
  EXPECT_TRUE(source.isPlaying());
}

}  // namespace
