// Balls against compounds of boxes through our algorithm play exactly as through Bullet's: a
// tray of five boxes swinging and tilting as the pan does, balls piling on it and rolling
// off its open end (so children's contacts begin and end), onto a floor of two boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/world.h"

using namespace engine::physics;

namespace {

constexpr btScalar kDt = 0.02f;

ColliderDesc box(btVector3 size, btVector3 center) {
  ColliderDesc c;
  c.size = size;
  c.local.setOrigin(center);
  return c;
}

struct Outcome {
  std::vector<btScalar> state;  // every ball's position and velocity at the end
  int onTray = 0, fallen = 0;
};

Outcome play(bool leanCompounds) {
  Settings settings = Settings::tuned();
  settings.leanCompounds = leanCompounds;
  World world(settings);
  // Dynamic, as the game's pan is (a static or kinematic body's boxes are bodies of their
  // own), heavy and steered by its velocity.
  BodyDesc tray;
  tray.kind = BodyKind::Dynamic;
  tray.mass = 20000;
  tray.useGravity = false;
  tray.pose.setOrigin({0, 2, 0});
  tray.colliders = {box({4, 0.2f, 2}, {0, 0, 0}), box({0.2f, 1, 2}, {-2, 0.5f, 0}),
                    box({4, 1, 0.2f}, {0, 0.5f, -1}), box({4, 1, 0.2f}, {0, 0.5f, 1}),
                    box({0.2f, 0.3f, 2}, {2, 0.15f, 0})};
  const BodyId trayId = world.add(tray);
  BodyDesc floor;
  floor.colliders = {box({6, 0.5f, 6}, {-3.2f, -0.25f, 0}), box({6, 0.5f, 6}, {3.2f, -0.25f, 0})};
  world.add(floor);
  std::vector<BodyId> balls;
  for (int i = 0; i < 90; ++i) {
    BodyDesc ball;
    ball.kind = BodyKind::Dynamic;
    ball.pose.setOrigin({-1.5f + float(i % 6) * 0.52f, 2.6f + float(i / 18) * 0.55f,
                         -0.6f + float(i / 6 % 3) * 0.55f + 0.01f * float(i % 5)});
    ColliderDesc sphere;
    sphere.shape = ShapeKind::Sphere;
    sphere.radius = 0.25f;
    sphere.local.setOrigin({0, 0, 0});
    ball.colliders = {sphere};
    balls.push_back(world.add(ball));
  }
  for (int step = 0; step < 300; ++step) {
    const float t = float(step) * kDt;
    // Swinging, and after two seconds tipping towards its low open end.
    world.setVelocity(trayId, {0.4f * std::cos(t * 1.3f), 1.2f * std::cos(t * 3.1f), 0});
    world.setAngularVelocity(trayId, {0, 0, t > 2 && t < 3.5f ? -0.2f : 0.0f});
    world.step(kDt);
  }
  Outcome out;
  for (BodyId b : balls) {
    const btVector3 p = world.pose(b).getOrigin(), v = world.velocity(b);
    for (int a = 0; a < 3; ++a) out.state.insert(out.state.end(), {p[a], v[a]});
    (p.y() > 1.5f ? out.onTray : out.fallen)++;
  }
  return out;
}

TEST(BallCompound, PlaysBitForBitAsBulletsCompoundAlgorithm) {
  const Outcome bullets = play(false), ours = play(true);
  // The scene does what it is for: some balls stay in the tray, some roll out of it.
  EXPECT_GT(bullets.onTray, 10);
  EXPECT_GT(bullets.fallen, 10);
  ASSERT_EQ(ours.state.size(), bullets.state.size());
  EXPECT_EQ(
      std::memcmp(ours.state.data(), bullets.state.data(), ours.state.size() * sizeof(btScalar)),
      0);
  EXPECT_EQ(ours.onTray, bullets.onTray);
}

}  // namespace
