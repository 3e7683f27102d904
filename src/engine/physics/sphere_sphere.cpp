/*
 * Tests two spheres by their centre distance and, when they touch, hands Bullet one contact point.
 * The pair's manifold is created on the first touching step, reused while contact lasts and
 * released on separation or destruction.
 */
#include "engine/physics/sphere_sphere.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace engine::physics {

SphereSphere::~SphereSphere() {
  if (manifold_) m_dispatcher->releaseManifold(manifold_);
}

void SphereSphere::processCollision(const btCollisionObjectWrapper* a,
                                    const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                                    btManifoldResult* out) {
  btScalar ra = static_cast<const btSphereShape*>(a->getCollisionShape())->getRadius();
  btScalar rb = static_cast<const btSphereShape*>(b->getCollisionShape())->getRadius();
  const btVector3& pb = b->getWorldTransform().getOrigin();
  btVector3 diff = a->getWorldTransform().getOrigin() - pb;
  btScalar reach = ra + rb;
  btScalar len2 = diff.length2();
  // Squared lengths spare separated pairs the square root; exactly touching spheres pass on as a
  // contact of depth 0.
  if (len2 > reach * reach) {
    if (manifold_) {
      m_dispatcher->releaseManifold(manifold_);
      // Cleared so that neither a later step nor the destructor releases it again.
      manifold_ = nullptr;
    }
    return;
  }
  if (!manifold_)
    manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
  out->setPersistentManifold(manifold_);
  btScalar len = btSqrt(len2);
  // The normal points from b to a; coinciding centres give no direction, so x stands in. Radii 0.5
  // and 0.5 with centres 0.8 apart report -0.2, negative meaning overlap.
  btVector3 normalOnB = len > SIMD_EPSILON ? diff / len : btVector3(1, 0, 0);
  out->addContactPoint(normalOnB, pb + normalOnB * rb, len - reach);
  out->refreshContactPoints();
}

void SphereSphere::getAllContactManifolds(btManifoldArray& manifolds) {
  if (manifold_) manifolds.push_back(manifold_);
}

btCollisionAlgorithm* SphereSphere::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper*,
    const btCollisionObjectWrapper*) {
  // The memory belongs to the dispatcher, hence placement new.
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereSphere));
  return new (memory) SphereSphere(info);
}

}  // namespace engine::physics
