#pragma once
// Layers pass through the group/mask test first; then pairs that can neither respond nor
// report are dropped before the narrowphase sees them.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace engine::physics {

struct PairFilter : btOverlapFilterCallback {
  // What the filter reads of one side of a pair: a broadphase can take these once per body
  // per step instead of reading both bodies for every pair it finds.
  struct Side {
    int group, mask;
    const void* owner;  // the body a part belongs to
    int flags;          // world_entry.h's flags
  };
  static Side sideOf(const btBroadphaseProxy* proxy);
  static bool accepts(const Side& a, const Side& b);

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace engine::physics
