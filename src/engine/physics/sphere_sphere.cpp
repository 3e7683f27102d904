/*
 * Finds the contact between two balls and keeps it in a manifold borrowed from the dispatcher for
 * as long as they touch. processCollision passes the contact to Bullet's btManifoldResult, while
 * collide does the same work itself through addPoint and refreshPoints. Both give the manifold
 * back once the centres are farther apart than the radii reach, and otherwise call openManifold
 * first. That call also fills threshold_, which addPoint and refreshPoints read, so neither may
 * run before it.
 */
#include "engine/physics/sphere_sphere.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace engine::physics {

SphereSphere::~SphereSphere() {
  // A pair can be dropped while its balls still touch, and the manifold came from the dispatcher,
  // so it has to go back there.
  if (manifold_) m_dispatcher->releaseManifold(manifold_);
}

void SphereSphere::openManifold(const btCollisionObject* a, const btCollisionObject* b) {
  if (manifold_) return;
  manifold_ = m_dispatcher->getNewManifold(a, b);
  threshold_ = manifold_->getContactBreakingThreshold();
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
  // Squares are compared so that balls apart cost no square root. With radii of 0.25 the reach is
  // 0.5: centres 0.6 apart give 0.36 > 0.25 and release the manifold, while a gap of exactly zero
  // still counts as touching.
  if (len2 > reach * reach) {
    if (manifold_) {
      m_dispatcher->releaseManifold(manifold_);
      manifold_ = nullptr;
    }
    return;
  }
  openManifold(a->getCollisionObject(), b->getCollisionObject());
  out->setPersistentManifold(manifold_);
  btScalar len = btSqrt(len2);
  // Centres that coincide give no direction, and dividing by their distance would give NaN; a
  // fixed axis stands in.
  btVector3 normalOnB = len > SIMD_EPSILON ? diff / len : btVector3(1, 0, 0);
  // The normal points from b to a and the point lies on b's surface. The last argument is a signed
  // gap: centres 0.45 apart with a reach of 0.5 give -0.05.
  out->addContactPoint(normalOnB, pb + normalOnB * rb, len - reach);
  out->refreshContactPoints();
}

void SphereSphere::collide(const btCollisionObject* a, const btCollisionObject* b) {
  const btTransform& ta = a->getWorldTransform();
  const btTransform& tb = b->getWorldTransform();
  btScalar ra = static_cast<const btSphereShape*>(a->getCollisionShape())->getRadius();
  btScalar rb = static_cast<const btSphereShape*>(b->getCollisionShape())->getRadius();
  const btVector3& pb = tb.getOrigin();
  btVector3 diff = ta.getOrigin() - pb;
  btScalar reach = ra + rb;
  btScalar len2 = diff.length2();
  if (len2 > reach * reach) {
    if (manifold_) {
      m_dispatcher->releaseManifold(manifold_);
      manifold_ = nullptr;
    }
    return;
  }
  openManifold(a, b);
  btScalar len = btSqrt(len2);
  btVector3 normalOnB = len > SIMD_EPSILON ? diff / len : btVector3(1, 0, 0);
  addPoint(a, b, normalOnB, pb + normalOnB * rb, len - reach);
  if (manifold_->getNumContacts()) refreshPoints(ta, tb);
}

// btManifoldResult::addContactPoint for an unswapped manifold of two objects without a
// custom material callback.
void SphereSphere::addPoint(const btCollisionObject* a, const btCollisionObject* b,
                            const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) {
  // Despite its name, depth is the signed gap, negative when the balls overlap.
  if (depth > threshold_) return;
  // Read before the point goes in, so that the started callback fires only for a manifold that was
  // empty.
  const bool isNew = manifold_->getNumContacts() == 0;
  const btVector3 pointA = pointOnB + normalOnB * depth;
  btManifoldPoint point(a->getWorldTransform().invXform(pointA),
                        b->getWorldTransform().invXform(pointOnB), normalOnB, depth);
  point.m_positionWorldOnA = pointA;
  point.m_positionWorldOnB = pointOnB;
  // The kept point nearest the new one, within the threshold (getCacheEntry).
  int nearest = -1;
  // Starting at the squared threshold makes only a kept point nearer than the threshold count as
  // the same contact.
  btScalar shortest = threshold_ * threshold_;
  for (int i = 0; i < manifold_->getNumContacts(); ++i) {
    btVector3 d = manifold_->getContactPoint(i).m_localPointA - point.m_localPointA;
    btScalar dist2 = d.dot(d);
    if (dist2 < shortest) {
      shortest = dist2;
      nearest = i;
    }
  }
  point.m_combinedFriction = gCalculateCombinedFrictionCallback(a, b);
  point.m_combinedRestitution = gCalculateCombinedRestitutionCallback(a, b);
  point.m_combinedRollingFriction = gCalculateCombinedRollingFrictionCallback(a, b);
  point.m_combinedSpinningFriction = gCalculateCombinedSpinningFrictionCallback(a, b);
  const int flags = a->getCollisionFlags() | b->getCollisionFlags();
  if (flags & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING) {
    point.m_combinedContactDamping1 = gCalculateCombinedContactDampingCallback(a, b);
    point.m_combinedContactStiffness1 = gCalculateCombinedContactStiffnessCallback(a, b);
    point.m_contactPointFlags |= BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
  }
  if (flags & btCollisionObject::CF_HAS_FRICTION_ANCHOR)
    point.m_contactPointFlags |= BT_CONTACT_FLAG_FRICTION_ANCHOR;
  btPlaneSpace1(point.m_normalWorldOnB, point.m_lateralFrictionDir1, point.m_lateralFrictionDir2);
  // Replacing lets Bullet carry the old point's accumulated impulse over to the new one; an added
  // point starts without any.
  if (nearest >= 0)
    manifold_->replaceContactPoint(point, nearest);
  else
    manifold_->addManifoldPoint(point);
  if (gContactStartedCallback && isNew) gContactStartedCallback(manifold_);
}

// btPersistentManifold::refreshContactPoints with the threshold at hand.
void SphereSphere::refreshPoints(const btTransform& ta, const btTransform& tb) {
  // The first pass moves all points with their balls before the second judges them.
  for (int i = manifold_->getNumContacts() - 1; i >= 0; --i) {
    btManifoldPoint& p = manifold_->getContactPoint(i);
    p.m_positionWorldOnA = ta(p.m_localPointA);
    p.m_positionWorldOnB = tb(p.m_localPointB);
    p.m_distance1 = (p.m_positionWorldOnA - p.m_positionWorldOnB).dot(p.m_normalWorldOnB);
    p.m_lifeTime++;
  }
  // Counting down matters: removing a point puts the last one in its place, and that one has
  // already been visited.
  for (int i = manifold_->getNumContacts() - 1; i >= 0; --i) {
    btManifoldPoint& p = manifold_->getContactPoint(i);
    // Written as a negation so that a NaN distance is removed too.
    if (!(p.m_distance1 <= threshold_)) {
      manifold_->removeContactPoint(i);
      continue;
    }
    // Taking out the part along the normal leaves the sideways slide between the two anchors,
    // which may not exceed the threshold either.
    btVector3 projected = p.m_positionWorldOnA - p.m_normalWorldOnB * p.m_distance1;
    btVector3 drift = p.m_positionWorldOnB - projected;
    if (drift.dot(drift) > threshold_ * threshold_)
      manifold_->removeContactPoint(i);
    else if (gContactProcessedCallback)
      gContactProcessedCallback(p, const_cast<btCollisionObject*>(manifold_->getBody0()),
                                const_cast<btCollisionObject*>(manifold_->getBody1()));
  }
}

void SphereSphere::getAllContactManifolds(btManifoldArray& manifolds) {
  if (manifold_) manifolds.push_back(manifold_);
}

btCollisionAlgorithm* SphereSphere::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper*,
    const btCollisionObjectWrapper*) {
  // The memory is the dispatcher's, which also frees it, so the object is built in place and must
  // not be deleted.
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereSphere));
  return new (memory) SphereSphere(info);
}

}  // namespace engine::physics
