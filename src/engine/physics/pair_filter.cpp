/*
 * Decides which broadphase pairs are worth keeping, by layer masks first, then by shared
 * ownership, then by the flags of both objects.
 */
#include "engine/physics/pair_filter.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "engine/physics/world_entry.h"

namespace engine::physics {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
  if (o0->getUserPointer() == o1->getUserPointer()) return false;  // one body's own parts
  int f0 = o0->getUserIndex(), f1 = o1->getUserIndex();
  if ((f0 & kStaticFlag) && (f1 & kStaticFlag)) return false;
  // Without a trigger, one side must be dynamic, since nothing else can respond; a trigger against
  // a non-static body stays.
  if (!((f0 | f1) & kTriggerFlag) && !((f0 | f1) & kDynamicFlag)) return false;
  return true;
}

}  // namespace engine::physics
