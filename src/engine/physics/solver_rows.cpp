#include "engine/physics/solver_rows.h"

#include <emmintrin.h>

namespace engine::physics {
namespace {

// btVector3 is four floats without SSE too (not always 16-byte aligned in Bullet's pools); the
// fourth lane is not part of the vector and may hold anything, so it is masked out wherever it
// could leak into a sum.
inline __m128 load(const btVector3& v) {
  return _mm_loadu_ps(v.m_floats);
}

inline __m128 xyzMask() {
  return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
}

inline float horizontalSum(__m128 v) {
  __m128 high = _mm_movehl_ps(v, v);
  __m128 pair = _mm_add_ps(v, high);
  return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

// How much the row's relative velocity changed through the bodies' accumulated deltas.
inline float deltaVelocityAlongRow(const btSolverBody& a, const btSolverBody& b,
                                   const btSolverConstraint& c) {
  __m128 sum = _mm_add_ps(
      _mm_add_ps(_mm_mul_ps(load(c.m_contactNormal1), load(a.m_deltaLinearVelocity)),
                 _mm_mul_ps(load(c.m_relpos1CrossNormal), load(a.m_deltaAngularVelocity))),
      _mm_add_ps(_mm_mul_ps(load(c.m_contactNormal2), load(b.m_deltaLinearVelocity)),
                 _mm_mul_ps(load(c.m_relpos2CrossNormal), load(b.m_deltaAngularVelocity))));
  return horizontalSum(_mm_and_ps(sum, xyzMask()));
}

// Bodies that Bullet does not move (no original body) take no impulse.
inline void applyImpulse(btSolverBody& body, const btVector3& normal, const btVector3& angular,
                         float impulse) {
  if (!body.m_originalBody) return;
  __m128 magnitude = _mm_and_ps(_mm_set1_ps(impulse), xyzMask());
  __m128 linear = _mm_mul_ps(_mm_mul_ps(load(normal), load(body.m_invMass)),
                             _mm_mul_ps(magnitude, load(body.m_linearFactor)));
  __m128 turn = _mm_mul_ps(load(angular), _mm_mul_ps(magnitude, load(body.m_angularFactor)));
  _mm_storeu_ps(body.m_deltaLinearVelocity.m_floats,
                _mm_add_ps(load(body.m_deltaLinearVelocity), _mm_and_ps(linear, xyzMask())));
  _mm_storeu_ps(body.m_deltaAngularVelocity.m_floats,
                _mm_add_ps(load(body.m_deltaAngularVelocity), _mm_and_ps(turn, xyzMask())));
}

template <bool kUpperLimit>
inline btScalar resolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  float applied = c.m_appliedImpulse;
  float delta = c.m_rhs - applied * c.m_cfm - deltaVelocityAlongRow(a, b, c) * c.m_jacDiagABInv;
  float sum = applied + delta;
  if (sum < c.m_lowerLimit) {
    delta = c.m_lowerLimit - applied;
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (kUpperLimit && sum > c.m_upperLimit) {
    delta = c.m_upperLimit - applied;
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }
  applyImpulse(a, c.m_contactNormal1, c.m_angularComponentA, delta);
  applyImpulse(b, c.m_contactNormal2, c.m_angularComponentB, delta);
  // The residual that the solver's early exit watches, as Bullet's own rows return it.
  return delta / c.m_jacDiagABInv;
}

}  // namespace

btScalar resolveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return resolveRow<true>(a, b, c);
}

btScalar resolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return resolveRow<false>(a, b, c);
}

btScalar solveContactIteration(btAlignedObjectArray<btSolverBody>& bodies,
                               btConstraintArray& contacts,
                               const btAlignedObjectArray<int>& contactOrder,
                               btConstraintArray& friction,
                               const btAlignedObjectArray<int>& frictionOrder) {
  btScalar residual = 0;
  for (int j = 0; j < contacts.size(); ++j) {
    const btSolverConstraint& c = contacts[contactOrder[j]];
    btScalar r = resolveRow<false>(bodies[c.m_solverBodyIdA], bodies[c.m_solverBodyIdB], c);
    residual = btMax(residual, r * r);
  }
  for (int j = 0; j < friction.size(); ++j) {
    btSolverConstraint& c = friction[frictionOrder[j]];
    btScalar normalImpulse = contacts[c.m_frictionIndex].m_appliedImpulse;
    if (normalImpulse <= 0) continue;
    c.m_lowerLimit = -(c.m_friction * normalImpulse);
    c.m_upperLimit = c.m_friction * normalImpulse;
    btScalar r = resolveRow<true>(bodies[c.m_solverBodyIdA], bodies[c.m_solverBodyIdB], c);
    residual = btMax(residual, r * r);
  }
  return residual;
}

}  // namespace engine::physics
