#pragma once
// Layers pass through the group/mask test first; then pairs that can neither respond nor
// report are dropped before the narrowphase sees them.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace engine::physics {

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace engine::physics
