#include "engine/physics/dispatcher.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "engine/physics/world_entry.h"

namespace engine::physics {

void Dispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                              const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // A trigger only asks whether the two touch now. Kept points would outlive the touch: one
  // made where a body entered a thin trigger reads deeper and deeper as the body goes on
  // through, so the exit came only once the bounding boxes parted.
  if (((o0->getUserIndex() | o1->getUserIndex()) & kTriggerFlag) && pair.m_algorithm) {
    btManifoldArray& manifolds = static_cast<Dispatcher&>(dispatcher).scratch;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
  }
  defaultNearCallback(pair, dispatcher, info);
  if (((o0->getUserIndex() | o1->getUserIndex()) & (kTriggerFlag | kReportFlag)) &&
      pair.m_algorithm)
    static_cast<Dispatcher&>(dispatcher).watched.push_back(&pair);
}

}  // namespace engine::physics
