#pragma once
// Notes the pairs that events may come from while the narrowphase has them at hand, so that
// finding events does not walk all the ball-to-ball pairs again.
#include <vector>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace engine::physics {

struct Dispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  std::vector<btBroadphasePair*> watched;
  bool leanSpheres = false;  // ball-against-ball pairs have our SphereSphere algorithm
  // When set, the manifolds with contacts, in the order of the pairs (the solver's order).
  bool collectTouching = false;
  btManifoldArray touching;
  btManifoldArray scratch;

  // Installed with setNearCallback.
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info);
};

}  // namespace engine::physics
