/*
 * Judges whether an overlapping pair goes on to the narrowphase; the callback takes both sides
 * afresh, while a caller keeping sides from sideOf gets the same rules through accepts.
 */
#include "engine/physics/pair_filter.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "engine/physics/world_entry.h"

namespace engine::physics {

PairFilter::Side PairFilter::sideOf(const btBroadphaseProxy* proxy) {
  // Unchecked cast from void*: the client object must be a live btCollisionObject.
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  return {proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask, o->getUserPointer(),
          o->getUserIndex()};
}

bool PairFilter::accepts(const Side& a, const Side& b) {
  if (!(a.group & b.mask) || !(b.group & a.mask)) return false;
  if (a.owner == b.owner) return false;  // one body's own parts
  // Tested before the trigger flag, so a static trigger is still dropped against a static side.
  if ((a.flags & kStaticFlag) && (b.flags & kStaticFlag)) return false;
  // One trigger or dynamic flag on either side keeps the pair.
  if (!((a.flags | b.flags) & kTriggerFlag) && !((a.flags | b.flags) & kDynamicFlag)) return false;
  return true;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  return accepts(sideOf(p0), sideOf(p1));
}

}  // namespace engine::physics
