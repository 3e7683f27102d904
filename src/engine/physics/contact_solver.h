#pragma once
// Bullet's sequential impulse solver with lean paths for the case the game lives in: contacts
// only, warm-started, one friction direction. Other cases (joints, rolling friction, contact
// stiffness, other solver modes) go to Bullet's own code.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace engine::physics {

class ContactSolver : public btSequentialImpulseConstraintSolver {
 public:
  // Our SSE2 rows and iteration loop (solver_rows.h).
  bool simdRows = false;
  // Our contact set-up: the same rows as Bullet's convertContact, built in one pass.
  bool leanSetup = false;

  // Builds the rows of a step and stops there, so that tests can compare the two set-ups.
  void setUpOnly(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                 int numManifolds, const btContactSolverInfo& info);
  const btConstraintArray& contactRows() const { return m_tmpSolverContactConstraintPool; }
  const btConstraintArray& frictionRows() const { return m_tmpSolverContactFrictionConstraintPool; }
  const btAlignedObjectArray<btSolverBody>& solverBodies() const { return m_tmpSolverBodyPool; }
  // Makes (and touches) room for `rows` contact rows and as many friction rows at once.
  void reserveContactRows(int rows);

 protected:
  void convertContacts(btPersistentManifold** manifolds, int numManifolds,
                       const btContactSolverInfo& info) override;
  btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info,
                                             btIDebugDraw* debugDrawer) override;
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds,
                                btTypedConstraint** constraints, int numConstraints,
                                const btContactSolverInfo& info,
                                btIDebugDraw* debugDrawer) override;

 private:
  // False when the manifold needs something only Bullet's set-up does.
  bool leanConvert(btPersistentManifold& manifold, const btContactSolverInfo& info);
  void setUpFriction(btSolverConstraint& row, const btVector3& axis, int idA, int idB,
                     const btVector3& relPosA, const btVector3& relPosB, btScalar friction,
                     btScalar relaxation);
};

}  // namespace engine::physics
