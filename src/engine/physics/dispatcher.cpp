#include "engine/physics/dispatcher.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "engine/physics/sphere_sphere.h"
#include "engine/physics/world_entry.h"

namespace engine::physics {

void Dispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                              const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  auto& self = static_cast<Dispatcher&>(dispatcher);
  const int flags = o0->getUserIndex() | o1->getUserIndex();
  // Ball against ball, the bulk of the pairs: straight to our algorithm.
  if (self.leanSpheres && pair.m_algorithm && !(flags & kTriggerFlag) &&
      o0->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
      o1->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
      !((o0->getCollisionFlags() | o1->getCollisionFlags()) &
        btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) &&
      info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    auto* spheres = static_cast<SphereSphere*>(pair.m_algorithm);
    if (dispatcher.needsCollision(o0, o1)) spheres->collide(o0, o1);
    if (self.collectTouching && spheres->manifold() && spheres->manifold()->getNumContacts())
      self.touching.push_back(spheres->manifold());
    if (flags & kReportFlag) self.watched.push_back(&pair);
    return;
  }
  // A trigger only asks whether the two touch now. Kept points would outlive the touch: one
  // made where a body entered a thin trigger reads deeper and deeper as the body goes on
  // through, so the exit came only once the bounding boxes parted.
  if ((flags & kTriggerFlag) && pair.m_algorithm) {
    btManifoldArray& manifolds = self.scratch;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
  }
  defaultNearCallback(pair, dispatcher, info);
  if (self.collectTouching && pair.m_algorithm) {
    btManifoldArray& manifolds = self.scratch;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
      if (manifolds[i]->getNumContacts()) self.touching.push_back(manifolds[i]);
  }
  if ((flags & (kTriggerFlag | kReportFlag)) && pair.m_algorithm) self.watched.push_back(&pair);
}

}  // namespace engine::physics
