#pragma once
// Vectorised versions of the contact solver's two row functions. Debian builds Bullet without
// SSE, so its solver falls back to scalar rows; these do the same sums with SSE2, four lanes at
// a time, and are installed through setConstraintRowSolverGeneric/LowerLimit.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace engine::physics {

// A row clamped to [m_lowerLimit, m_upperLimit] (friction, joints).
btScalar resolveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
// A row clamped below only (non-penetration).
btScalar resolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);

// One solver iteration over contacts alone, as Bullet's solveSingleIteration does it when there
// are no joints, no rolling friction and neither interleaving nor random order: every contact,
// then every friction row, its limits set from its contact's impulse. Returns the largest
// squared residual.
btScalar solveContactIteration(btAlignedObjectArray<btSolverBody>& bodies,
                               btConstraintArray& contacts,
                               const btAlignedObjectArray<int>& contactOrder,
                               btConstraintArray& friction,
                               const btAlignedObjectArray<int>& frictionOrder);

}  // namespace engine::physics
