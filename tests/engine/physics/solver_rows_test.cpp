// Our SSE2 solver rows against Bullet's own scalar rows on the same random inputs.
#include <gtest/gtest.h>

#include <random>

#include "engine/physics/solver_rows.h"

using namespace engine::physics;

namespace {

// All that one row call reads and writes. Copying it gives both solvers the same start.
struct RowCase {
  btSolverBody a, b;
  btSolverConstraint c;
};

btVector3 randomVector(std::mt19937& random, float w) {
  std::uniform_real_distribution<float> value(-2, 2);
  btVector3 v(value(random), value(random), value(random));
  // Callers put values as large as 1e30 here, so a dot product that wrongly included this lane
  // would be far off.
  v.m_floats[3] = w;  // the unused lane must not matter
  return v;
}

RowCase randomCase(std::mt19937& random, bool bodyBMoves) {
  std::uniform_real_distribution<float> value(-2, 2), positive(0.1f, 2);
  // A non-null pointer marks a body that takes impulses. No object lives at this address, so rows
  // may test it for null but must not follow it.
  static btRigidBody* const someBody = reinterpret_cast<btRigidBody*>(16);
  RowCase r{};
  for (btSolverBody* s : {&r.a, &r.b}) {
    s->m_deltaLinearVelocity = randomVector(random, 1e30f);
    s->m_deltaAngularVelocity = randomVector(random, -7);
    s->m_invMass = btVector3(positive(random), positive(random), positive(random));
    // The zero locks the y axis: an impulse must leave the linear y velocity unchanged.
    s->m_linearFactor = btVector3(1, 0, 1);
    s->m_angularFactor = btVector3(1, 1, positive(random));
    s->m_originalBody = someBody;
  }
  if (!bodyBMoves) r.b.m_originalBody = nullptr;
  btSolverConstraint& c = r.c;
  c.m_contactNormal1 = randomVector(random, 3);
  c.m_contactNormal2 = -c.m_contactNormal1;
  c.m_relpos1CrossNormal = randomVector(random, 5);
  c.m_relpos2CrossNormal = randomVector(random, 1e20f);
  c.m_angularComponentA = randomVector(random, 2);
  c.m_angularComponentB = randomVector(random, 9);
  // The start value may lie outside the limits set below, which run from -2..-0.1 up to 0.1..2, so
  // the clamping branches are exercised too.
  c.m_appliedImpulse = value(random);
  c.m_rhs = value(random);
  c.m_cfm = positive(random) * 0.1f;
  c.m_jacDiagABInv = positive(random);
  c.m_lowerLimit = -positive(random);
  c.m_upperLimit = positive(random);
  return r;
}

void expectNear(const btVector3& ours, const btVector3& bullets) {
  // The tolerance grows with the value: 1e-4 near 0, 0.01 at 99. The fourth lane is left out.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ours[i], bullets[i], 1e-4f * (1 + std::abs(bullets[i])));
}

TEST(SolverRows, AgreeWithBulletsScalarRows) {
  btSequentialImpulseConstraintSolver bullet;
  struct Row {
    btSingleConstraintRowSolver ours, bullets;
  };
  const Row rows[] = {{resolveRowGeneric, bullet.getScalarConstraintRowSolverGeneric()},
                      {resolveRowLowerLimit, bullet.getScalarConstraintRowSolverLowerLimit()}};
  // The fixed seed makes a failure repeatable. Both rows draw from the same generator, so the
  // second gets fresh cases.
  std::mt19937 random(7);
  for (const Row& row : rows)
    for (int i = 0; i < 200; ++i) {
      // Every fourth case, 50 of the 200 per row, has a body B without an original body.
      RowCase mine = randomCase(random, i % 4 != 0);
      // The copy must be made before either call, because a row updates the velocities and the
      // applied impulse in place.
      RowCase theirs = mine;
      btScalar ourResidual = row.ours(mine.a, mine.b, mine.c);
      btScalar bulletResidual = row.bullets(theirs.a, theirs.b, theirs.c);
      EXPECT_NEAR(ourResidual, bulletResidual, 1e-4f * (1 + std::abs(bulletResidual)));
      EXPECT_NEAR(mine.c.m_appliedImpulse, theirs.c.m_appliedImpulse, 1e-4f);
      for (auto [ours, bullets] : {std::pair{&mine.a, &theirs.a}, std::pair{&mine.b, &theirs.b}}) {
        expectNear(ours->m_deltaLinearVelocity, bullets->m_deltaLinearVelocity);
        expectNear(ours->m_deltaAngularVelocity, bullets->m_deltaAngularVelocity);
      }
    }
}

}  // namespace
