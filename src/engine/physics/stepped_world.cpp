/*
 * Replaces four stages of Bullet's step with cheaper ones, each falling back to Bullet's version
 * unless its switch allows the short way. split governs both the island search and the solving,
 * because the solver may only skip islands when none were worked out. All switches are plain
 * fields, to be set before stepping.
 */
#include "engine/physics/stepped_world.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/ConstraintSolver/btConstraintSolver.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace engine::physics {

void SteppedWorld::updateAabbs() {
  if (aabbSlack <= 0 || getDispatchInfo().m_useContinuous)
    return btDiscreteDynamicsWorld::updateAabbs();
  // The box must reach as far as contacts are kept, or a pair would be lost while its contact
  // still counts.
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                            gContactBreakingThreshold);
  const btVector3 slack(aabbSlack, aabbSlack, aabbSlack);
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* object = m_collisionObjects[i];
    if (!m_forceUpdateAllAabbs && !object->isActive()) continue;
    btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    if (!proxy || object->isStaticOrKinematicObject()) {
      updateSingleAabb(object);
      continue;
    }
    btVector3 low, high;
    object->getCollisionShape()->getAabb(object->getWorldTransform(), low, high);
    low -= threshold;
    high += threshold;
    // With a slack of 0.02, a body that has moved 0.015 since its last renewal is still inside the
    // stored box and costs nothing; at 0.03 it has left it and gets a new one.
    bool inside = proxy->m_aabbMin.x() <= low.x() && proxy->m_aabbMin.y() <= low.y() &&
                  proxy->m_aabbMin.z() <= low.z() && high.x() <= proxy->m_aabbMax.x() &&
                  high.y() <= proxy->m_aabbMax.y() && high.z() <= proxy->m_aabbMax.z();
    if (inside) continue;
    // Huge boxes (a body flung far away) take Bullet's own path, which reports them.
    if ((high - low).length2() >= btScalar(1e12)) {
      updateSingleAabb(object);
      continue;
    }
    m_broadphasePairCache->setAabb(proxy, low - slack, high + slack, m_dispatcher1);
  }
}

void SteppedWorld::calculateSimulationIslands() {
  if (split) btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void SteppedWorld::solveConstraints(btContactSolverInfo& info) {
  if (split) return btDiscreteDynamicsWorld::solveConstraints(info);
  btDispatcher* dispatcher = getDispatcher();
  btCollisionObjectArray& objects = getCollisionObjectArray();
  int manifolds = dispatcher->getNumManifolds();
  btPersistentManifold** manifold = manifolds ? dispatcher->getInternalManifoldPointer() : nullptr;
  if (touching) {
    manifolds = touching->size();
    manifold = manifolds ? const_cast<btPersistentManifold**>(&(*touching)[0]) : nullptr;
  }
  // No joints are handed over on this path, so it suits worlds that hold none.
  m_constraintSolver->prepareSolve(objects.size(), manifolds);
  if (objects.size())
    m_constraintSolver->solveGroup(&objects[0], objects.size(), manifold, manifolds, nullptr, 0,
                                   info, m_debugDrawer, dispatcher);
  m_constraintSolver->allSolved(info, m_debugDrawer);
}

void SteppedWorld::predictUnconstraintMotion(btScalar dt) {
  if (predict) return btDiscreteDynamicsWorld::predictUnconstraintMotion(dt);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    // Bullet applies damping in the same stage as the prediction, so skipping that stage must not
    // lose it.
    if (!body->isStaticOrKinematicObject() &&
        (body->getLinearDamping() != 0 || body->getAngularDamping() != 0))
      body->applyDamping(dt);
  }
}

}  // namespace engine::physics
