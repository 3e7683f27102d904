/*
 * Turns contact manifolds into solver rows and iterates over them, handing anything outside the
 * plain contact case back to Bullet. Bullet's set-up calls convertContacts, which offers each
 * manifold to leanConvert and falls back to convertContact when that declines, both filling the
 * same row pools. leanConvert adds a contact row and a friction row for each point near enough to
 * matter, the two linked by index. The iterations then work on those pools and on the solver
 * bodies, where warm starting has already left its velocity changes.
 */
#include "engine/physics/contact_solver.h"

#include <initializer_list>

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/prefetch.h"
#include "engine/physics/solver_rows.h"

namespace engine::physics {
namespace {

// The mode bits leanConvert can cope with. Any other bit, such as
// SOLVER_USE_2_FRICTION_DIRECTIONS, which needs a second friction row, sends all manifolds to
// Bullet.
constexpr int kLeanModes = SOLVER_USE_WARMSTARTING | SOLVER_SIMD | SOLVER_CACHE_FRIENDLY;

// Rolling, spinning and anchored friction, per-contact stiffness: Bullet's set-up handles them.
bool plainPoint(const btManifoldPoint& point) {
  // Zero flags also mean that no callback has preset the friction direction, so leanConvert is
  // free to overwrite it.
  return point.m_contactPointFlags == 0 && point.m_combinedRollingFriction <= 0 &&
         point.m_combinedSpinningFriction <= 0;
}

// A body's velocity at a point as the solver starts the step: this step's forces included.
btVector3 solverVelocityAt(const btSolverBody& body, const btVector3& relPos) {
  // Static objects share a fixed solver body with no rigid body behind it, so they count as
  // standing still.
  if (!body.m_originalBody) return btVector3(0, 0, 0);
  return body.m_linearVelocity + body.m_externalForceImpulse +
         (body.m_angularVelocity + body.m_externalTorqueImpulse).cross(relPos);
}

}  // namespace

void ContactSolver::setUpOnly(btCollisionObject** bodies, int numBodies,
                              btPersistentManifold** manifolds, int numManifolds,
                              const btContactSolverInfo& info) {
  // A step empties these when it finishes; a set-up on its own must do it first.
  for (btConstraintArray* rows :
       {&m_tmpSolverContactConstraintPool, &m_tmpSolverNonContactConstraintPool,
        &m_tmpSolverContactFrictionConstraintPool,
        &m_tmpSolverContactRollingFrictionConstraintPool})
    rows->resizeNoInitialize(0);
  // Bullet's set-up reaches convertContacts through the virtual call, so leanSetup decides which
  // path is built. Nothing is iterated or written back, and the rows stay in the pools for
  // reading.
  solveGroupCacheFriendlySetup(bodies, numBodies, manifolds, numManifolds, nullptr, 0, info,
                               nullptr);
}

// Call it between steps only: a pool that has to grow loses the rows it holds.
void ContactSolver::reserveContactRows(int rows) {
  for (btConstraintArray* pool :
       {&m_tmpSolverContactConstraintPool, &m_tmpSolverContactFrictionConstraintPool}) {
    if (pool->capacity() >= rows) continue;
    pool->resize(rows);  // written once, so its pages are resident from the start
    // Drops the size but keeps the capacity, so later rows are appended without reallocating.
    pool->resizeNoInitialize(0);
  }
}

void ContactSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds,
                                    const btContactSolverInfo& info) {
  bool lean = leanSetup && (info.m_solverMode & ~kLeanModes) == 0;
  // A manifold is asked for eight manifolds ahead, its bodies four ahead.
  constexpr int kFar = 8, kNear = 4;
  for (int i = 0; i < numManifolds; ++i) {
    if (i + kFar < numManifolds) prefetchManifold(manifolds[i + kFar]);
    // Reading the body pointers touches the manifold itself, so it has to be asked for earlier. At
    // i = 10 this takes the bodies of manifold 14, whose own memory was requested at i = 6.
    if (i + kNear < numManifolds) {
      prefetchLines<0, 1, 3, 4>(manifolds[i + kNear]->getBody0());
      prefetchLines<0, 1, 3, 4>(manifolds[i + kNear]->getBody1());
    }
    // leanConvert declines before it adds a row, so convertContact never duplicates contacts.
    if (!lean || !leanConvert(*manifolds[i], info)) convertContact(manifolds[i], info);
  }
}

bool ContactSolver::leanConvert(btPersistentManifold& manifold, const btContactSolverInfo& info) {
  auto* objectA = const_cast<btCollisionObject*>(manifold.getBody0());
  auto* objectB = const_cast<btCollisionObject*>(manifold.getBody1());
  // All reasons to decline are checked first, across every point. Declining halfway would leave
  // rows behind that Bullet's set-up then adds again.
  if (objectA->hasAnisotropicFriction() || objectB->hasAnisotropicFriction()) return false;
  for (int j = 0; j < manifold.getNumContacts(); ++j)
    if (!plainPoint(manifold.getContactPoint(j))) return false;

  // Both ids are fetched before any reference is taken, because this call can append to the body
  // pool and a growing pool moves its elements.
  int idA = getOrInitSolverBody(*objectA, info.m_timeStep);
  int idB = getOrInitSolverBody(*objectB, info.m_timeStep);
  btSolverBody& a = m_tmpSolverBodyPool[idA];
  btSolverBody& b = m_tmpSolverBodyPool[idB];
  // Two bodies that nothing moves get no response.
  if (a.m_invMass.fuzzyZero() && b.m_invMass.fuzzyZero()) return true;
  // From here on a null body means a side that cannot move: its row parts are zeroed and it adds
  // nothing to the denominator.
  btRigidBody* bodyA = a.m_originalBody;
  btRigidBody* bodyB = b.m_originalBody;
  const btScalar invStep = btScalar(1) / info.m_timeStep;
  const btScalar relaxation = info.m_sor;
  const btScalar cfm = info.m_globalCfm * invStep;
  const btScalar erp = info.m_erp2;

  for (int j = 0; j < manifold.getNumContacts(); ++j) {
    btManifoldPoint& point = manifold.getContactPoint(j);
    // Points farther apart than the threshold get no row at all, so a manifold may yield fewer
    // rows than it has points.
    if (point.getDistance() > manifold.getContactProcessingThreshold()) continue;
    const btVector3& normal = point.m_normalWorldOnB;
    btVector3 relPosA = point.getPositionWorldOnA() - objectA->getWorldTransform().getOrigin();
    btVector3 relPosB = point.getPositionWorldOnB() - objectB->getWorldTransform().getOrigin();

    int contactIndex = m_tmpSolverContactConstraintPool.size();
    // The new element keeps whatever an earlier step left in it, so every field the solver reads
    // must be assigned below, zeros included.
    btSolverConstraint& row = m_tmpSolverContactConstraintPool.expandNonInitializing();
    row.m_solverBodyIdA = idA;
    row.m_solverBodyIdB = idB;
    // Bullet stores the solved impulse back through this pointer when the step finishes, and the
    // next step warm-starts from it.
    row.m_originalContactPoint = &point;

    btVector3 torqueAxisA = relPosA.cross(normal);
    btVector3 torqueAxisB = relPosB.cross(normal);
    btScalar denomA = 0, denomB = 0;
    if (bodyA) {
      row.m_angularComponentA =
          bodyA->getInvInertiaTensorWorld() * torqueAxisA * bodyA->getAngularFactor();
      denomA = bodyA->getInvMass() + normal.dot(row.m_angularComponentA.cross(relPosA));
      row.m_contactNormal1 = normal;
      row.m_relpos1CrossNormal = torqueAxisA;
    } else {
      row.m_angularComponentA.setZero();
      row.m_contactNormal1.setZero();
      row.m_relpos1CrossNormal.setZero();
    }
    // B's side is built with the normal negated, so the minus signs inside denomB cancel and it
    // comes out positive like denomA.
    if (bodyB) {
      row.m_angularComponentB =
          bodyB->getInvInertiaTensorWorld() * -torqueAxisB * bodyB->getAngularFactor();
      denomB = bodyB->getInvMass() + normal.dot((-row.m_angularComponentB).cross(relPosB));
      row.m_contactNormal2 = -normal;
      row.m_relpos2CrossNormal = -torqueAxisB;
    } else {
      row.m_angularComponentB.setZero();
      row.m_contactNormal2.setZero();
      row.m_relpos2CrossNormal.setZero();
    }
    // Impulse per unit of velocity change along the normal. Two balls of inverse mass 2, touching
    // on the line between their centres, get no angular part: with relaxation 1 and no cfm this is
    // 1 / (2 + 2) = 0.25.
    row.m_jacDiagABInv = relaxation / (denomA + denomB + cfm);

    // Uses the bodies' own velocities, without this step's forces, so the bounce depends on the
    // speed before gravity is added.
    btVector3 bodyVelocity =
        (bodyA ? bodyA->getVelocityInLocalPoint(relPosA) : btVector3(0, 0, 0)) -
        (bodyB ? bodyB->getVelocityInLocalPoint(relPosB) : btVector3(0, 0, 0));
    row.m_friction = point.m_combinedFriction;
    btScalar restitution = restitutionCurve(normal.dot(bodyVelocity), point.m_combinedRestitution,
                                            info.m_restitutionVelocityThreshold);
    // Bodies already moving apart give a negative value here, which would pull them together. An
    // approach at 2 with restitution 0.5 gives 1.
    if (restitution <= 0) restitution = 0;

    // The impulse goes into the solver bodies' delta velocities, not m_linearVelocity, so the
    // relative velocity below does not contain it.
    if (info.m_solverMode & SOLVER_USE_WARMSTARTING) {
      row.m_appliedImpulse = point.m_appliedImpulse * info.m_warmstartingFactor;
      if (bodyA)
        a.internalApplyImpulse(row.m_contactNormal1 * a.internalGetInvMass(),
                               row.m_angularComponentA, row.m_appliedImpulse);
      if (bodyB)
        b.internalApplyImpulse(-row.m_contactNormal2 * b.internalGetInvMass(),
                               -row.m_angularComponentB, -btScalar(row.m_appliedImpulse));
    } else {
      row.m_appliedImpulse = 0;
    }
    row.m_appliedPushImpulse = 0;

    btVector3 forceA = bodyA ? a.m_externalForceImpulse : btVector3(0, 0, 0);
    btVector3 torqueA = bodyA ? a.m_externalTorqueImpulse : btVector3(0, 0, 0);
    btVector3 forceB = bodyB ? b.m_externalForceImpulse : btVector3(0, 0, 0);
    btVector3 torqueB = bodyB ? b.m_externalTorqueImpulse : btVector3(0, 0, 0);
    // The second normal and cross product already carry a minus, so this sum is A relative to B,
    // negative when they approach.
    btScalar relativeVelocity = row.m_contactNormal1.dot(a.m_linearVelocity + forceA) +
                                row.m_relpos1CrossNormal.dot(a.m_angularVelocity + torqueA) +
                                row.m_contactNormal2.dot(b.m_linearVelocity + forceB) +
                                row.m_relpos2CrossNormal.dot(b.m_angularVelocity + torqueB);
    btScalar penetration = point.getDistance() + info.m_linearSlop;
    btScalar positionalError = 0;
    // A gap may close within the step, so only the excess speed is stopped: gap 0.01 at 60 steps a
    // second allows 0.6, and an approach at 1 leaves an error of 0.4. An overlap of 0.02 with erp
    // 0.2 instead asks for 0.02 * 0.2 * 60 = 0.24 of separating speed.
    btScalar velocityError = restitution - relativeVelocity;
    if (penetration > 0)
      velocityError -= penetration * invStep;
    else
      positionalError = -penetration * erp * invStep;
    btScalar penetrationImpulse = positionalError * row.m_jacDiagABInv;
    btScalar velocityImpulse = velocityError * row.m_jacDiagABInv;
    // With split impulse, overlaps at or beyond the threshold are corrected through the separate
    // push impulse, so pushing bodies apart does not add to their real velocity.
    if (!info.m_splitImpulse || penetration > info.m_splitImpulsePenetrationThreshold) {
      row.m_rhs = penetrationImpulse + velocityImpulse;
      row.m_rhsPenetration = 0;
    } else {
      row.m_rhs = velocityImpulse;
      row.m_rhsPenetration = penetrationImpulse;
    }
    row.m_cfm = cfm * row.m_jacDiagABInv;
    // A contact can push but never pull.
    row.m_lowerLimit = 0;
    row.m_upperLimit = 1e10f;

    // One friction row along the sliding direction, or any direction across the normal.
    row.m_frictionIndex = m_tmpSolverContactFrictionConstraintPool.size();
    btVector3 slip = solverVelocityAt(a, relPosA) - solverVelocityAt(b, relPosB);
    btVector3& direction = point.m_lateralFrictionDir1;
    // Removes the part along the normal, leaving the sliding velocity. The reference writes it
    // straight into the manifold point.
    direction = slip - normal * normal.dot(slip);
    // Almost no sliding leaves nothing to normalise, and dividing by that length would blow up, so
    // a tangent is derived from the normal instead.
    btScalar slipSpeed2 = direction.length2();
    if (slipSpeed2 > SIMD_EPSILON)
      direction *= btScalar(1) / btSqrt(slipSpeed2);
    else
      btPlaneSpace1(normal, direction, point.m_lateralFrictionDir2);
    btSolverConstraint& frictionRow =
        m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
    // Lets the solver find the contact whose normal impulse bounds this friction.
    frictionRow.m_frictionIndex = contactIndex;
    setUpFriction(frictionRow, direction, idA, idB, relPosA, relPosB, point.m_combinedFriction,
                  relaxation);
  }
  // True even if every point was skipped: the manifold is dealt with and must not go to Bullet as
  // well.
  return true;
}

void ContactSolver::setUpFriction(btSolverConstraint& row, const btVector3& axis, int idA, int idB,
                                  const btVector3& relPosA, const btVector3& relPosB,
                                  btScalar friction, btScalar relaxation) {
  btSolverBody& a = m_tmpSolverBodyPool[idA];
  btSolverBody& b = m_tmpSolverBodyPool[idB];
  btRigidBody* bodyA = a.m_originalBody;
  btRigidBody* bodyB = b.m_originalBody;
  row.m_solverBodyIdA = idA;
  row.m_solverBodyIdB = idB;
  row.m_friction = friction;
  row.m_originalContactPoint = nullptr;
  // Friction starts from zero each step; only the contact rows are warm-started.
  row.m_appliedImpulse = 0;
  row.m_appliedPushImpulse = 0;
  btScalar denomA = 0, denomB = 0;
  btScalar relativeVelocity = 0;
  if (bodyA) {
    row.m_contactNormal1 = axis;
    row.m_relpos1CrossNormal = relPosA.cross(axis);
    row.m_angularComponentA =
        bodyA->getInvInertiaTensorWorld() * row.m_relpos1CrossNormal * bodyA->getAngularFactor();
    denomA = bodyA->getInvMass() + axis.dot(row.m_angularComponentA.cross(relPosA));
    relativeVelocity += axis.dot(a.m_linearVelocity + a.m_externalForceImpulse) +
                        row.m_relpos1CrossNormal.dot(a.m_angularVelocity);
  } else {
    row.m_contactNormal1.setZero();
    row.m_relpos1CrossNormal.setZero();
    row.m_angularComponentA.setZero();
  }
  if (bodyB) {
    row.m_contactNormal2 = -axis;
    row.m_relpos2CrossNormal = relPosB.cross(row.m_contactNormal2);
    row.m_angularComponentB =
        bodyB->getInvInertiaTensorWorld() * row.m_relpos2CrossNormal * bodyB->getAngularFactor();
    denomB = bodyB->getInvMass() + axis.dot((-row.m_angularComponentB).cross(relPosB));
    relativeVelocity += row.m_contactNormal2.dot(b.m_linearVelocity + b.m_externalForceImpulse) +
                        row.m_relpos2CrossNormal.dot(b.m_angularVelocity);
  } else {
    row.m_contactNormal2.setZero();
    row.m_relpos2CrossNormal.setZero();
    row.m_angularComponentB.setZero();
  }
  // Never divides by zero for want of mass, since leanConvert leaves early when neither body has
  // any inverse mass.
  row.m_jacDiagABInv = relaxation / (denomA + denomB);
  // Aims to stop the slip entirely: a slip of 3 with a factor of 0.25 asks for an impulse of
  // -0.75, before limits.
  row.m_rhs = -relativeVelocity * row.m_jacDiagABInv;
  row.m_rhsPenetration = 0;
  row.m_cfm = 0;
  // Starting values only: Bullet's iteration replaces them with the friction times the current
  // normal impulse.
  row.m_lowerLimit = -friction;
  row.m_upperLimit = friction;
}

btScalar ContactSolver::solveGroupCacheFriendlyIterations(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDrawer) {
  // Bullet picks its rows again whenever the solver mode changes, at the start of a step, so
  // ours go in after that, just before the iterations.
  if (simdRows) {
    m_resolveSingleConstraintRowGeneric = resolveRowGeneric;
    m_resolveSingleConstraintRowLowerLimit = resolveRowLowerLimit;
  }
  return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
}

btScalar ContactSolver::solveSingleIteration(int iteration, btCollisionObject** bodies,
                                             int numBodies, btPersistentManifold** manifolds,
                                             int numManifolds, btTypedConstraint** constraints,
                                             int numConstraints, const btContactSolverInfo& info,
                                             btIDebugDraw* debugDrawer) {
  // Both bits change the order in which rows are visited, and solveContactIteration is not passed
  // the mode.
  constexpr int kOtherOrders =
      SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
  bool contactsOnly = numConstraints == 0 && m_tmpSolverNonContactConstraintPool.size() == 0 &&
                      m_tmpSolverContactRollingFrictionConstraintPool.size() == 0 &&
                      !(info.m_solverMode & kOtherOrders);
  if (!simdRows || !contactsOnly)
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
        debugDrawer);
  // Bullet's loop can run longer than m_numIterations when a higher count is set by override;
  // contacts stop at their own count.
  if (iteration >= info.m_numIterations) return 0;
  return solveContactIteration(m_tmpSolverBodyPool, m_tmpSolverContactConstraintPool,
                               m_orderTmpConstraintPool, m_tmpSolverContactFrictionConstraintPool,
                               m_orderFrictionConstraintPool);
}

}  // namespace engine::physics
