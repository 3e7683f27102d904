// The Bullet world wrapper on its own: events, layers, kinematic switching, attached
// colliders, the tray frame and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/physics/dispatcher.h"
#include "engine/physics/world.h"
#include "param_name.h"

using namespace engine::physics;

namespace {

constexpr btScalar kDt = 0.02f;

// Pass centres as {0, 0, 0}: btVector3's default constructor leaves it uninitialised.
ColliderDesc box(btVector3 size, btVector3 center = {0, 0, 0}, std::uintptr_t user = 0) {
  ColliderDesc c;
  c.size = size;
  c.local.setOrigin(center);
  c.user = user;
  return c;
}

ColliderDesc sphere(btScalar radius, std::uintptr_t user) {
  ColliderDesc c;
  c.shape = ShapeKind::Sphere;
  c.radius = radius;
  c.user = user;
  return c;
}

BodyDesc body(BodyKind kind, btVector3 at, std::vector<ColliderDesc> colliders, int layer = 0) {
  BodyDesc b;
  b.kind = kind;
  b.pose.setOrigin(at);
  b.colliders = std::move(colliders);
  b.layer = layer;
  return b;
}

BodyId ball(World& w, btVector3 at, std::uintptr_t user, int layer = 0) {
  return w.add(body(BodyKind::Dynamic, at, {sphere(0.25f, user)}, layer));
}

BodyId floorAt(World& w, btScalar y, std::uintptr_t user, int layer = 0) {
  return w.add(
      body(BodyKind::Static, {0, y - 0.25f, 0}, {box({20, 0.5f, 20}, {0, 0, 0}, user)}, layer));
}

std::string describe(const ContactEvent& e) {
  const char* kind = e.kind == EventKind::TriggerEnter  ? "enter"
                     : e.kind == EventKind::TriggerExit ? "exit"
                                                        : "collision";
  return std::string(kind) + " " + std::to_string(e.self) + "-" + std::to_string(e.other);
}

// Steps and keeps every event in order.
std::vector<std::string> run(World& w, int steps) {
  std::vector<std::string> out;
  for (int i = 0; i < steps; ++i) {
    w.step(kDt);
    for (const auto& e : w.events()) out.push_back(describe(e));
  }
  return out;
}

struct Named {
  const char* name;
  Settings settings;
};
const Named kBoth[] = {{"tuned", Settings::tuned()}, {"bulletDefault", Settings::bulletDefault()}};

class BothSettings : public ::testing::TestWithParam<Named> {};
INSTANTIATE_TEST_SUITE_P(Physics, BothSettings, ::testing::ValuesIn(kBoth), testnames::ByName());

TEST_P(BothSettings, ABallFallingThroughATriggerEntersOnceThenExitsOnce) {
  World w(GetParam().settings);
  ColliderDesc zone = box({4, 1, 4}, {0, 0, 0}, 10);
  zone.isTrigger = true;
  w.add(body(BodyKind::Static, {0, 0, 0}, {zone}));
  ball(w, {0, 3, 0}, 1);
  EXPECT_EQ(run(w, 100), (std::vector<std::string>{"enter 10-1", "exit 10-1"}));
}

TEST_P(BothSettings, ABallLandingOnTheFloorCollidesOnceAndStays) {
  World w(GetParam().settings);
  floorAt(w, 0, 20);
  BodyId b = ball(w, {0, 1, 0}, 1);
  // The pair is ordered by creation: the floor came first.
  EXPECT_EQ(run(w, 150), (std::vector<std::string>{"collision 20-1"}));
  EXPECT_NEAR(w.pose(b).getOrigin().y(), 0.25f, 0.02f);
}

TEST_P(BothSettings, ACollisionReportsThePointAndTheNormalTowardsSelf) {
  World w(GetParam().settings);
  floorAt(w, 0, 20);
  ball(w, {0, 0.5f, 0}, 1);
  for (int i = 0; i < 50 && w.events().empty(); ++i) w.step(kDt);
  ASSERT_EQ(w.events().size(), 1u);
  const ContactEvent& e = w.events()[0];
  EXPECT_EQ(e.self, 20u);
  EXPECT_NEAR(e.normal.y(), -1, 1e-3);  // from the ball down towards the floor
  EXPECT_NEAR(e.point.y(), 0, 0.05f);
}

// A body that creeps a little each step must be seen where it is, at the step it gets there:
// broadphase boxes with slack are renewed once the body leaves them, and a trigger's exit
// comes when the body leaves the trigger, not when the bounding boxes part.
TEST_P(BothSettings, ACreepingBallMeetsATriggerAndAWallWhenItReachesThem) {
  World w(GetParam().settings);
  BodyDesc creeper = body(BodyKind::Dynamic, {0, 0, 0}, {sphere(0.25f, 1)});
  creeper.useGravity = false;
  BodyId b = w.add(creeper);
  ColliderDesc gate = box({0.05f, 2, 2}, {0.4f, 0, 0}, 2);
  gate.isTrigger = true;
  w.add(body(BodyKind::Static, {0, 0, 0}, {gate, box({0.5f, 2, 2}, {1.25f, 0, 0}, 3)}));
  w.setVelocity(b, {0.1f, 0, 0});  // 2 mm a step
  std::vector<std::pair<int, std::string>> seen;
  for (int step = 1; step <= 500 && seen.size() < 3; ++step) {
    w.step(kDt);
    w.setVelocity(b, {0.1f, 0, 0});
    for (const auto& e : w.events()) seen.emplace_back(step, describe(e));
  }
  // The gate (x 0.375..0.425) is reached after 0.125 m and left after 0.675 m, the wall (from
  // x 1.0) after 0.75 m: steps 63, 338 and 375, give or take 5 steps of contact threshold.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].second, "enter 2-1");
  EXPECT_NEAR(seen[0].first, 61, 2);
  EXPECT_EQ(seen[1].second, "exit 2-1");
  EXPECT_NEAR(seen[1].first, 342, 2);
  EXPECT_EQ(seen[2].second, "collision 1-3");
  EXPECT_NEAR(seen[2].first, 373, 2);
}

TEST(PhysicsWorld, TwoBodiesThatDoNotReportHaveNoCollisionEvents) {
  World w;
  BodyDesc floor = body(BodyKind::Static, {0, -0.25f, 0}, {box({20, 0.5f, 20}, {0, 0, 0}, 20)});
  floor.reportCollisions = false;
  w.add(floor);
  BodyDesc b = body(BodyKind::Dynamic, {0, 1, 0}, {sphere(0.25f, 1)});
  b.reportCollisions = false;
  BodyId id = w.add(b);
  EXPECT_TRUE(run(w, 100).empty());
  EXPECT_NEAR(w.pose(id).getOrigin().y(), 0.25f, 0.02f);  // it still lands
}

TEST(PhysicsWorld, ADestroyedBallLeavesATriggerWithoutAnExit) {
  World w;
  ColliderDesc zone = box({4, 4, 4}, {0, 0, 0}, 10);
  zone.isTrigger = true;
  w.add(body(BodyKind::Static, {0, 0, 0}, {zone}));
  BodyDesc b = body(BodyKind::Dynamic, {0, 0, 0}, {sphere(0.25f, 1)});
  b.useGravity = false;
  BodyId id = w.add(b);
  EXPECT_EQ(run(w, 2), (std::vector<std::string>{"enter 10-1"}));
  w.remove(id);
  EXPECT_TRUE(run(w, 5).empty());
}

// Layers 6 and 17 as the game uses them: balls on 6 land on the floor, balls on 17 do not.
TEST(PhysicsWorld, TheLayerMatrixFiltersAndALayerChangeRefilters) {
  Settings s = Settings::tuned();
  s.layers.set(17, 3, false);
  World w(s);
  floorAt(w, 0, 20, 3);
  BodyId six = ball(w, {-2, 0.5f, 0}, 1, 6);
  BodyId seventeen = ball(w, {2, 0.5f, 0}, 2, 17);
  run(w, 50);
  EXPECT_NEAR(w.pose(six).getOrigin().y(), 0.25f, 0.02f);
  EXPECT_LT(w.pose(seventeen).getOrigin().y(), -1);
  w.setLayer(six, 17);
  run(w, 50);
  EXPECT_LT(w.pose(six).getOrigin().y(), -1);
  EXPECT_FALSE(s.layers.collides(3, 17));
  EXPECT_TRUE(s.layers.collides(6, 3));
}

TEST(PhysicsWorld, ALayerOutsideTheRangeIsAClearError) {
  World w;
  BodyDesc b = body(BodyKind::Dynamic, {0, 0, 0}, {sphere(0.25f, 1)}, 32);
  try {
    w.add(b);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("layer 32"), std::string::npos) << e.what();
  }
}

TEST_P(BothSettings, SwitchingToKinematicStopsTheMotionAndKeepsThePose) {
  World w(GetParam().settings);
  BodyId b = ball(w, {0, 5, 0}, 1);
  w.setVelocity(b, {3, 0, 0});
  run(w, 10);
  btVector3 at = w.pose(b).getOrigin();
  w.setKind(b, BodyKind::Kinematic);
  EXPECT_EQ(w.pose(b).getOrigin(), at);
  EXPECT_TRUE(w.velocity(b).isZero());
  run(w, 20);
  EXPECT_EQ(w.pose(b).getOrigin(), at);
  // Back to dynamic: at rest where it was, then gravity takes it.
  w.setKind(b, BodyKind::Dynamic);
  EXPECT_EQ(w.pose(b).getOrigin(), at);
  EXPECT_TRUE(w.velocity(b).isZero());
  w.setVelocity(b, {-20, -2, 0});
  EXPECT_NEAR(w.velocity(b).x(), -20, 1e-4);
  run(w, 1);
  EXPECT_LT(w.pose(b).getOrigin().x(), at.x() - 0.3f);
}

TEST(PhysicsWorld, FrozenAxesStayStill) {
  World w;
  BodyDesc b = body(BodyKind::Dynamic, {0, 5, 0}, {sphere(0.25f, 1)});
  b.freezePosition = kAxisY;
  BodyId id = w.add(b);
  w.setVelocity(id, {1, 7, 0});
  run(w, 25);
  EXPECT_FLOAT_EQ(w.pose(id).getOrigin().y(), 5);
  EXPECT_NEAR(w.pose(id).getOrigin().x(), 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(w.velocity(id).y(), 0);
}

// A child collider of a kinematic body is carried to where the body goes.
TEST_P(BothSettings, CollidersUnderAMovingBodyFollowIt) {
  World w(GetParam().settings);
  ColliderDesc gate = box({0.5f, 2, 2}, {3, 0, 0}, 10);
  gate.isTrigger = true;
  BodyId carrier =
      w.add(body(BodyKind::Kinematic, {0, 0, 0}, {box({1, 1, 1}, {0, 0, 0}, 11), gate}));
  BodyDesc target = body(BodyKind::Dynamic, {10, 0, 0}, {sphere(0.25f, 1)});
  target.useGravity = false;
  w.add(target);
  std::vector<std::string> seen;
  for (int i = 1; i <= 40; ++i) {
    w.setPose(carrier, btTransform(btQuaternion::getIdentity(), btVector3(0.25f * float(i), 0, 0)));
    w.step(kDt);
    for (const auto& e : w.events()) seen.push_back(describe(e) + " at " + std::to_string(i));
  }
  // The gate (3 m ahead of the carrier, 0.5 m thick) meets the ball at 10 when the carrier
  // is near 7, and the carrier's own box hits it a little later.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].rfind("enter 10-1 at ", 0), 0u) << seen[0];
  int at = std::stoi(seen[0].substr(14));
  EXPECT_NEAR(float(at) * 0.25f + 3, 10, 0.6f);
}

TEST(PhysicsWorld, CollidersOfADynamicBodyMoveWithIt) {
  World w;
  BodyDesc b = body(BodyKind::Dynamic, {0, 0, 0},
                    {box({1, 1, 1}, {0, 0, 0}, 1), box({1, 1, 1}, {0, 3, 0}, 2)});
  b.useGravity = false;
  BodyId id = w.add(b);
  ColliderDesc probe = box({1, 1, 1}, {0, 0, 0}, 10);
  probe.isTrigger = true;
  w.add(body(BodyKind::Static, {5, 3, 0}, {probe}));
  w.setVelocity(id, {5, 0, 0});
  std::vector<std::string> seen = run(w, 50);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], "enter 10-2");  // the upper child, 3 m above the body's origin
}

// The tray frame: the pan stays still in Bullet, yet poses and velocities read in the world.
TEST(PhysicsWorld, BallsOnAReferencePanRideWithItInTheWorld) {
  World w(Settings::tuned());
  BodyDesc pan = body(BodyKind::Dynamic, {0, 0, 0}, {box({6, 0.5f, 6}, {0, -0.25f, 0}, 5)});
  pan.useGravity = false;
  pan.freezePosition = kAxisX | kAxisZ;
  pan.freezeRotation = kAxisAll;
  BodyId p = w.add(pan);
  w.setReferenceBody(p);
  BodyId b = ball(w, {0, 0.25f, 0}, 1);
  run(w, 25);
  for (int i = 0; i < 50; ++i) {
    w.setVelocity(p, {0, 2, 0});
    w.step(kDt);
  }
  EXPECT_NEAR(w.pose(p).getOrigin().y(), 2, 1e-3);
  EXPECT_NEAR(w.pose(b).getOrigin().y(), 2.25f, 0.03f);
  EXPECT_NEAR(w.velocity(b).y(), 2, 0.05f);
  EXPECT_NEAR(w.velocity(p).y(), 2, 1e-5);
  // A static body keeps its world pose while the frame moves.
  BodyId wall = w.add(body(BodyKind::Static, {10, 0, 0}, {box({1, 1, 1})}));
  for (int i = 0; i < 10; ++i) w.step(kDt);
  EXPECT_EQ(w.pose(wall).getOrigin(), btVector3(10, 0, 0));
  // Stopping the pan: the ball flies on a little, then settles on it.
  w.setKind(p, BodyKind::Kinematic);
  run(w, 100);
  EXPECT_NEAR(w.velocity(b).y(), 0, 0.05f);
  EXPECT_NEAR(w.pose(b).getOrigin().y(), w.pose(p).getOrigin().y() + 0.25f, 0.03f);
}

// Balls meeting the pan's 0.5 m floor at the level's speed (24.5 m/s) must not pass it, in
// the world frame and in the pan's own, falling onto it or with the pan rising into them.
struct Impact {
  const char* name;
  bool referenceFrame;
  btScalar ballSpeed, panSpeed;
};
class Tunnelling : public ::testing::TestWithParam<Impact> {};
INSTANTIATE_TEST_SUITE_P(Physics, Tunnelling,
                         ::testing::Values(Impact{"falling_world_frame", false, -24.5f, 0},
                                           Impact{"falling_tray_frame", true, -24.5f, 0},
                                           Impact{"rising_pan_tray_frame", true, 0, 24.5f},
                                           Impact{"both_tray_frame", true, -12.25f, 12.25f}),
                         testnames::ByName());

TEST_P(Tunnelling, NoBallPassesThePanFloor) {
  Settings s = Settings::tuned();
  s.referenceFrame = GetParam().referenceFrame;
  World w(s);
  BodyDesc pan = body(BodyKind::Dynamic, {0, 0, 0}, {box({10, 0.5f, 10}, {0, -0.25f, 0})});
  pan.mass = 10000;
  pan.useGravity = false;
  pan.freezePosition = kAxisX | kAxisZ;
  pan.freezeRotation = kAxisAll;
  BodyId p = w.add(pan);
  w.setReferenceBody(p);
  std::vector<BodyId> balls;
  for (int i = 0; i < 100; ++i) {
    BodyId b = ball(w, {-4.5f + btScalar(i % 10), 1.5f, -4.5f + btScalar(i / 10)}, 1);
    w.setVelocity(b, {0, GetParam().ballSpeed, 0});
    balls.push_back(b);
  }
  for (int i = 0; i < 10; ++i) {
    w.setVelocity(p, {0, GetParam().panSpeed, 0});
    w.step(kDt);
  }
  btScalar floor = w.pose(p).getOrigin().y() - 0.5f;
  int below = 0;
  for (BodyId b : balls) below += w.pose(b).getOrigin().y() < floor;
  EXPECT_EQ(below, 0);
}

// Same setup twice: bit-identical poses.
TEST(PhysicsWorld, ASmallPileIsDeterministic) {
  auto pile = [] {
    World w;
    floorAt(w, 0, 20);
    std::vector<BodyId> balls;
    for (int i = 0; i < 60; ++i) {
      int layer = i / 12, k = i % 12;
      btScalar shift = layer % 2 ? 0.27f : 0;
      balls.push_back(ball(
          w,
          {float(k % 4) * 0.55f + shift, 0.3f + float(layer) * 0.6f, float(k / 4) * 0.55f + shift},
          1));
    }
    run(w, 200);
    std::vector<btTransform> poses;
    for (BodyId b : balls) poses.push_back(w.pose(b));
    return poses;
  };
  std::vector<btTransform> first = pile(), second = pile();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(btTransform)), 0);
  // And the pile settled on the floor: nothing sank into it or flew off.
  for (const auto& t : first) {
    EXPECT_GT(t.getOrigin().y(), 0.2f);
    EXPECT_LT(t.getOrigin().y(), 2);
  }
}

// A big pile on a tray that swings up and down in the world frame, as the game's pan does,
// then stops: no ball passes the floor, none leaves over the rims, and the pile comes to rest.
class BigPile : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Physics, BigPile, ::testing::Values(1000, 2000, 4000));

TEST_P(BigPile, HoldsOnASwingingTrayAndComesToRest) {
  const int count = GetParam();
  constexpr int kLayers = 4;
  const int side = int(std::ceil(std::sqrt(double(count) / kLayers)));
  const btScalar half = btScalar(side) * 0.55f / 2 + 0.3f, rim = 3;
  World w(Settings::tuned());
  BodyDesc tray = body(BodyKind::Dynamic, {0, 0, 0},
                       {box({2 * half, 0.5f, 2 * half}, {0, -0.25f, 0}),
                        box({0.25f, rim, 2 * half}, {-half - 0.125f, rim / 2, 0}),
                        box({0.25f, rim, 2 * half}, {half + 0.125f, rim / 2, 0}),
                        box({2 * half, rim, 0.25f}, {0, rim / 2, -half - 0.125f}),
                        box({2 * half, rim, 0.25f}, {0, rim / 2, half + 0.125f})});
  // Far heavier than its load: a light tray steered by its velocity each step is shoved by
  // the pile and keeps it restless (of mass 1000 under 4000 balls it reads 0.06 m/s).
  tray.mass = 20000;
  tray.useGravity = false;
  tray.freezePosition = kAxisX | kAxisZ;
  tray.freezeRotation = kAxisAll;
  BodyId t = w.add(tray);
  std::vector<BodyId> balls;
  for (int i = 0; i < count; ++i) {
    int layer = i / (side * side), k = i % (side * side);
    balls.push_back(ball(w,
                         {-half + 0.3f + btScalar(k % side) * 0.55f, 0.3f + btScalar(layer) * 0.6f,
                          -half + 0.3f + btScalar(k / side) * 0.55f},
                         1, 17));
  }
  for (int i = 0; i < 300; ++i) {
    btScalar target = i < 200 ? 0.5f * std::sin(btScalar(i) * kDt * SIMD_PI) : 0;
    w.setVelocity(t, {0, (target - w.pose(t).getOrigin().y()) / kDt, 0});
    w.step(kDt);
  }
  const btVector3 at = w.pose(t).getOrigin(), v = w.velocity(t);
  int under = 0, out = 0;
  double speed = 0;
  for (BodyId b : balls) {
    btVector3 p = w.pose(b).getOrigin() - at;
    under += p.y() < 0.2f;
    out += std::abs(p.x()) > half || std::abs(p.z()) > half || p.y() > rim + 1;
    speed += (w.velocity(b) - v).length();
  }
  EXPECT_EQ(under, 0);
  EXPECT_EQ(out, 0);
  EXPECT_LT(speed / count, 0.05);
}

// Ball against ball called directly gives the very contacts Bullet's generic near callback
// gets from the same algorithm: a pile settles bit for bit the same either way.
TEST(PhysicsWorld, TheDirectBallContactMatchesTheGenericPath) {
  auto pile = [](bool direct) {
    World w(Settings::tuned());
    static_cast<Dispatcher*>(w.bullet().getDispatcher())->leanSpheres = direct;
    floorAt(w, 0, 20);
    std::vector<BodyId> balls;
    for (int i = 0; i < 200; ++i)
      balls.push_back(ball(w,
                           {btScalar(i % 6) * 0.55f + btScalar(i / 36) * 0.1f,
                            0.3f + btScalar(i / 36) * 0.6f, btScalar(i / 6 % 6) * 0.55f},
                           1));
    run(w, 150);
    std::vector<btTransform> poses;
    for (BodyId b : balls) poses.push_back(w.pose(b));
    return poses;
  };
  std::vector<btTransform> generic = pile(false), direct = pile(true);
  ASSERT_EQ(generic.size(), direct.size());
  EXPECT_EQ(std::memcmp(generic.data(), direct.data(), generic.size() * sizeof(btTransform)), 0);
}

TEST(PhysicsWorld, RestitutionIsTheProductOfBothSides) {
  auto bounce = [](float floorRestitution, float ballRestitution) {
    World w;
    ColliderDesc f = box({20, 0.5f, 20});
    f.material.restitution = floorRestitution;
    w.add(body(BodyKind::Static, {0, -0.25f, 0}, {f}));
    ColliderDesc s = sphere(0.25f, 1);
    s.material.restitution = ballRestitution;
    BodyId b = w.add(body(BodyKind::Dynamic, {0, 0.3f, 0}, {s}));
    w.setVelocity(b, {0, -5, 0});
    btScalar best = -100;
    for (int i = 0; i < 10; ++i) {
      w.step(kDt);
      best = std::max(best, w.velocity(b).y());
    }
    return best;
  };
  // 0.5 x 0.5 tells the product from the mean, the minimum and the maximum.
  EXPECT_NEAR(bounce(0.5f, 0.5f), 1.25f, 0.4f);
  EXPECT_NEAR(bounce(1, 0.5f), 2.5f, 0.4f);
  EXPECT_NEAR(bounce(0.5f, 1), 2.5f, 0.4f);
  EXPECT_LT(bounce(0, 1), 0.6f);
}

TEST(PhysicsWorld, StaleIdsAndBadValuesAreClearErrors) {
  World w;
  BodyId b = ball(w, {0, 0, 0}, 1);
  w.remove(b);
  EXPECT_THROW(w.pose(b), std::invalid_argument);
  BodyDesc bad = body(BodyKind::Dynamic, {0, 0, 0}, {sphere(0.25f, 1)});
  bad.mass = 0;
  EXPECT_THROW(w.add(bad), std::invalid_argument);
  ColliderDesc capsule;
  capsule.shape = ShapeKind::Capsule;
  capsule.direction = 3;
  EXPECT_THROW(w.add(body(BodyKind::Static, {0, 0, 0}, {capsule})), std::invalid_argument);
  EXPECT_THROW(w.step(0), std::invalid_argument);
}

}  // namespace
