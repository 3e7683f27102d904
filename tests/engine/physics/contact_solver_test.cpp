// Our one-pass contact set-up must build the rows Bullet's own set-up builds, from the same
// manifolds: resting and rolling balls, a static floor, a bouncy box that moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/contact_solver.h"
#include "engine/physics/world.h"

using namespace engine::physics;

namespace {

// One step length for all worlds here, also passed on each time the world is stepped.
constexpr btScalar kDt = 0.02f;

// A dynamic ball of radius 0.25 at `origin`.
void addBall(World& world, const btVector3& origin, btScalar restitution = 0) {
  BodyDesc ball;
  ball.kind = BodyKind::Dynamic;
  ball.pose.setOrigin(origin);
  ColliderDesc sphere;
  sphere.shape = ShapeKind::Sphere;
  sphere.radius = 0.25f;
  sphere.local.setOrigin({0, 0, 0});
  sphere.material.restitution = restitution;
  ball.colliders = {sphere};
  world.add(ball);
}

// Fills the world with a floor, a crate and 120 balls. The floor is 0.5 high with its centre at
// -0.25, which puts its top at y = 0.
BodyDesc pileScene(World& world) {
  ColliderDesc floor;
  floor.size = {8, 0.5f, 8};
  floor.local.setOrigin({0, -0.25f, 0});
  floor.material.restitution = 0.5f;
  BodyDesc ground;
  ground.colliders = {floor};
  world.add(ground);

  BodyDesc crate;
  crate.kind = BodyKind::Dynamic;
  crate.mass = 5;
  crate.pose.setOrigin({2, 0.6f, 0});
  ColliderDesc crateBox;
  crateBox.size = {1, 1, 1};
  crateBox.local.setOrigin({0, 0, 0});
  crateBox.material = {0.3f, 0.8f};
  crate.colliders = {crateBox};
  world.add(crate);

  // Ten columns, three rows and four layers, spaced wider than the ball diameter of 0.5 so that
  // balls do not start inside each other. The small shift in z keeps the layers from standing
  // exactly on top of one another. Ball 47 is in column 7, row 1, layer 1, at about {1.35, 0.9,
  // -0.9}.
  for (int i = 0; i < 120; ++i)
    addBall(world,
            {-2.5f + float(i % 10) * 0.55f, 0.3f + float(i / 30) * 0.6f,
             -1.5f + float(i / 10 % 3) * 0.55f + 0.01f * float(i % 7)},
            0.4f);
  return ground;
}

// The tolerance is absolute for small values and relative for large ones: 0.0001 at 0 and 0.01 at
// 99. The fourth component of the vectors is not compared.
void expectNear(const btVector3& ours, const btVector3& bullets, const char* field, int row) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(ours[i], bullets[i], 1e-4f * (1 + std::abs(bullets[i])))
        << field << "[" << i << "] of row " << row;
}

void expectSameRows(const btConstraintArray& ours, const btConstraintArray& bullets) {
  // Has to stop here on a difference, since the loop indexes both arrays by the size of the first.
  ASSERT_EQ(ours.size(), bullets.size());
  for (int i = 0; i < ours.size(); ++i) {
    const btSolverConstraint& o = ours[i];
    const btSolverConstraint& b = bullets[i];
    // Indices and the contact point are compared exactly. The point is a pointer into a manifold,
    // so both sets of rows must come from the same manifolds, and in the same order.
    EXPECT_EQ(o.m_solverBodyIdA, b.m_solverBodyIdA) << i;
    EXPECT_EQ(o.m_solverBodyIdB, b.m_solverBodyIdB) << i;
    EXPECT_EQ(o.m_frictionIndex, b.m_frictionIndex) << i;
    EXPECT_EQ(o.m_originalContactPoint, b.m_originalContactPoint) << i;
    expectNear(o.m_contactNormal1, b.m_contactNormal1, "normal1", i);
    expectNear(o.m_contactNormal2, b.m_contactNormal2, "normal2", i);
    expectNear(o.m_relpos1CrossNormal, b.m_relpos1CrossNormal, "relpos1CrossNormal", i);
    expectNear(o.m_relpos2CrossNormal, b.m_relpos2CrossNormal, "relpos2CrossNormal", i);
    expectNear(o.m_angularComponentA, b.m_angularComponentA, "angularA", i);
    expectNear(o.m_angularComponentB, b.m_angularComponentB, "angularB", i);
    const std::pair<const char*, std::pair<btScalar, btScalar>> scalars[] = {
        {"appliedImpulse", {o.m_appliedImpulse, b.m_appliedImpulse}},
        {"appliedPushImpulse", {o.m_appliedPushImpulse, b.m_appliedPushImpulse}},
        {"friction", {o.m_friction, b.m_friction}},
        {"jacDiagABInv", {o.m_jacDiagABInv, b.m_jacDiagABInv}},
        {"rhs", {o.m_rhs, b.m_rhs}},
        {"rhsPenetration", {o.m_rhsPenetration, b.m_rhsPenetration}},
        {"cfm", {o.m_cfm, b.m_cfm}},
        {"lowerLimit", {o.m_lowerLimit, b.m_lowerLimit}},
        {"upperLimit", {o.m_upperLimit, b.m_upperLimit}},
    };
    for (auto& [name, values] : scalars)
      EXPECT_NEAR(values.first, values.second, 1e-4f * (1 + std::abs(values.second)))
          << name << " of row " << i;
  }
}

TEST(ContactSolver, LeanSetUpBuildsBulletsRows) {
  Settings settings = Settings::tuned();
  // The world itself is stepped with Bullet's set-up; ours is switched on just for the comparison.
  settings.leanSetup = false;
  World world(settings);
  pileScene(world);
  // These are steps to add, not totals: the rows are compared after 12, 25, 50 and 110 steps, from
  // the first impacts to a settled pile.
  for (int step : {12, 13, 25, 60}) {
    while (step-- > 0) world.step(kDt);
    btDiscreteDynamicsWorld& bullet = world.bullet();
    auto* solver = dynamic_cast<ContactSolver*>(bullet.getConstraintSolver());
    ASSERT_NE(solver, nullptr);
    btDispatcher& dispatcher = *bullet.getDispatcher();
    auto setUp = [&](bool lean) {
      solver->leanSetup = lean;
      // Builds the rows without advancing the world, so it can run twice on the same state.
      solver->setUpOnly(&bullet.getCollisionObjectArray()[0], bullet.getNumCollisionObjects(),
                        dispatcher.getInternalManifoldPointer(), dispatcher.getNumManifolds(),
                        bullet.getSolverInfo());
      // The bodies' velocities as plain vectors: copying Bullet's own body array trips GCC's
      // uninitialised-value check inside Bullet.
      std::vector<std::pair<btVector3, btVector3>> deltas;
      const auto& bodies = solver->solverBodies();
      for (int i = 0; i < bodies.size(); ++i)
        deltas.emplace_back(bodies[i].m_deltaLinearVelocity, bodies[i].m_deltaAngularVelocity);
      // The tuple holds copies. The next call refills the solver's own arrays, and references to
      // them would end up comparing our rows with themselves.
      return std::tuple{solver->contactRows(), solver->frictionRows(), deltas};
    };
    auto [bulletContacts, bulletFriction, bulletBodies] = setUp(false);
    auto [ourContacts, ourFriction, ourBodies] = setUp(true);
    // The second call left our set-up switched on; without this the steps before the next
    // comparison would use it.
    solver->leanSetup = false;
    // Guards against an empty comparison, which would pass without showing anything.
    ASSERT_GT(bulletContacts.size(), 50);
    expectSameRows(ourContacts, bulletContacts);
    expectSameRows(ourFriction, bulletFriction);
    // Warm starting applied the same impulses to the bodies.
    ASSERT_EQ(ourBodies.size(), bulletBodies.size());
    for (std::size_t i = 0; i < ourBodies.size(); ++i) {
      expectNear(ourBodies[i].first, bulletBodies[i].first, "deltaLinear", int(i));
      expectNear(ourBodies[i].second, bulletBodies[i].second, "deltaAngular", int(i));
    }
  }
}

// The solver's row arrays keep what they grow to, by doubling. Made with the world for the
// ball cap, they never grow in play: a pile of 1000 balls fits in them. Without the reservation
// the same pile grows them step by step.
TEST(ContactSolver, RowsForTheBallCapAreMadeWithTheWorld) {
  for (bool reserved : {true, false}) {
    SCOPED_TRACE(reserved ? "reserved" : "grown as needed");
    Settings settings = Settings::tuned();
    if (!reserved) settings.reservedContactRows = 0;
    World world(settings);
    auto* solver = dynamic_cast<ContactSolver*>(world.bullet().getConstraintSolver());
    ASSERT_NE(solver, nullptr);
    // Before the first step the capacity already equals the setting, which is 0 in the second
    // round.
    ASSERT_EQ(solver->contactRows().capacity(), settings.reservedContactRows);

    ColliderDesc floor;
    floor.size = {12, 0.5f, 12};
    floor.local.setOrigin({0, -0.25f, 0});
    BodyDesc ground;
    ground.colliders = {floor};
    world.add(ground);
    // Layers of 20 by 20 balls, so 1000 of them fill two layers and half a third. Ball 999 is in
    // column 19, row 9, layer 2, at about {4.95, 1.4, -0.5}, still within the floor's 12 by 12.
    for (int i = 0; i < 1000; ++i)
      addBall(world, {-5.5f + float(i % 20) * 0.55f, 0.3f + float(i / 400) * 0.55f,
                      -5.5f + float(i / 20 % 20) * 0.55f + 0.01f * float(i % 7)});
    int most = 0;  // contact points in one step
    for (int step = 0; step < 60; ++step) {
      world.step(kDt);
      btDispatcher& dispatcher = *world.bullet().getDispatcher();
      int points = 0;
      for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
        points += dispatcher.getManifoldByIndexInternal(m)->getNumContacts();
      // The peak counts, not the last value, because the arrays keep the size that the busiest
      // step needed.
      most = std::max(most, points);
    }
    // Makes sure the pile is large enough to be a real test of the reservation.
    EXPECT_GT(most, 1024);
    if (reserved) {
      EXPECT_LE(most, settings.reservedContactRows);
      // An unchanged capacity shows that the array did not grow during the run.
      EXPECT_EQ(solver->contactRows().capacity(), settings.reservedContactRows);
      EXPECT_EQ(solver->frictionRows().capacity(), settings.reservedContactRows);
    } else {
      // At least the peak and not equal to it, as growth by doubling can overshoot.
      EXPECT_GE(solver->contactRows().capacity(), most);
    }
  }
}

}  // namespace
