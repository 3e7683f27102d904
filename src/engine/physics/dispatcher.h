#pragma once
// Notes the pairs that events may come from while the narrowphase has them at hand, so that
// finding events does not walk all the ball-to-ball pairs again.
#include <vector>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include "engine/physics/ball_compound.h"

namespace engine::physics {

struct Dispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  std::vector<btBroadphasePair*> watched;
  bool leanSpheres = false;       // ball-against-ball pairs have our SphereSphere algorithm
  bool leanCompounds = false;     // ball-against-compound pairs have our BallCompound
  CompoundFrames compoundFrames;  // theirs
  // When set, the manifolds with contacts, in the order of the pairs (the solver's order).
  bool collectTouching = false;
  btManifoldArray touching;
  btManifoldArray scratch;
  // The pair cache's array, which the near callback walks in order: it asks for the pairs
  // ahead of the one at hand (null: no prefetching).
  const btBroadphasePairArray* pairs = nullptr;

  void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

  // Installed with setNearCallback.
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info);

 private:
  // Asks for the memory of the pairs a few places after `pair` in `pairs`, link by link.
  void prefetchAhead(const btBroadphasePair& pair);
  // The algorithms whose insides the prefetching knows, told apart by their vtables (set
  // once met: our ball-ball algorithm; the compound one balls meet, Bullet's or ours).
  const void* spheresType_ = nullptr;
  const void* compoundType_ = nullptr;
  btManifoldArray prefetchManifolds_;
};

}  // namespace engine::physics
