#include "engine/physics/dispatcher.h"

#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "engine/physics/prefetch.h"
#include "engine/physics/sphere_sphere.h"
#include "engine/physics/world_entry.h"

namespace engine::physics {

namespace {

// How many pairs ahead each link of a pair's chain of memory is asked for: the proxies and
// the algorithm; the objects and what the algorithm points to; the shapes and the child
// algorithms or the manifold; the child algorithms' manifolds.
constexpr std::ptrdiff_t kAlgorithmAhead = 16;
constexpr std::ptrdiff_t kObjectsAhead = 8;
constexpr std::ptrdiff_t kShapesAhead = 4;
constexpr std::ptrdiff_t kChildrenAhead = 2;

// The compound algorithm's child array, which Bullet keeps protected. Reached through a
// pointer to the base's member, not by casting the algorithm to this type, which it is not.
struct CompoundChildren : btCompoundCollisionAlgorithm {
  static btCollisionAlgorithm* const* of(const btCompoundCollisionAlgorithm& a, int& count) {
    constexpr auto kChildren = &CompoundChildren::m_childCollisionAlgorithms;
    const auto& children = a.*kChildren;
    count = children.size();
    return count ? &children[0] : nullptr;
  }
};

const void* typeOf(const btCollisionAlgorithm* a) {
  return *reinterpret_cast<const void* const*>(a);  // the vtable: one load, no RTTI
}

}  // namespace

void Dispatcher::prefetchAhead(const btBroadphasePair& pair) {
  const std::ptrdiff_t n = pairs->size();
  if (n == 0) return;
  const btBroadphasePair* base = &(*pairs)[0];
  const auto at = std::ptrdiff_t(
      (reinterpret_cast<std::uintptr_t>(&pair) - reinterpret_cast<std::uintptr_t>(base)) /
      sizeof(btBroadphasePair));
  if (at < 0 || at >= n) return;
  if (at + kAlgorithmAhead < n) {
    const btBroadphasePair& next = base[at + kAlgorithmAhead];
    prefetchLines<0>(next.m_pProxy0);
    prefetchLines<0>(next.m_pProxy1);
    prefetchLines<0, 1, 2>(next.m_algorithm);
  }
  if (at + kObjectsAhead < n) {
    const btBroadphasePair& next = base[at + kObjectsAhead];
    // The transform, the shape and flags, the user pointer and indices.
    prefetchLines<0, 1, 3, 4>(next.m_pProxy0->m_clientObject);
    prefetchLines<0, 1, 3, 4>(next.m_pProxy1->m_clientObject);
    if (next.m_algorithm && typeOf(next.m_algorithm) == compoundType_) {
      int count = 0;
      prefetchLines<0>(CompoundChildren::of(
          *static_cast<const btCompoundCollisionAlgorithm*>(next.m_algorithm), count));
    }
  }
  if (at + kShapesAhead < n) {
    const btBroadphasePair& next = base[at + kShapesAhead];
    const auto* o0 = static_cast<const btCollisionObject*>(next.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(next.m_pProxy1->m_clientObject);
    prefetchLines<0, 1>(o0->getCollisionShape());
    prefetchLines<0, 1>(o1->getCollisionShape());
    if (next.m_algorithm) {
      const void* type = typeOf(next.m_algorithm);
      if (type == spheresType_) {
        const btPersistentManifold* m =
            static_cast<const SphereSphere*>(next.m_algorithm)->manifold();
        if (m) prefetchManifold(m);
      } else if (type == compoundType_) {
        int count = 0;
        btCollisionAlgorithm* const* children = CompoundChildren::of(
            *static_cast<const btCompoundCollisionAlgorithm*>(next.m_algorithm), count);
        for (int i = 0; i < count; ++i) prefetchLines<0>(children[i]);
      }
    }
  }
  if (at + kChildrenAhead < n) {
    const btBroadphasePair& next = base[at + kChildrenAhead];
    if (next.m_algorithm && typeOf(next.m_algorithm) == compoundType_) {
      int count = 0;
      btCollisionAlgorithm* const* children = CompoundChildren::of(
          *static_cast<const btCompoundCollisionAlgorithm*>(next.m_algorithm), count);
      for (int i = 0; i < count; ++i) {
        if (!children[i]) continue;
        prefetchManifolds_.resize(0);
        children[i]->getAllContactManifolds(prefetchManifolds_);
        for (int m = 0; m < prefetchManifolds_.size(); ++m) prefetchManifold(prefetchManifolds_[m]);
      }
    }
  }
}

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache,
                                           const btDispatcherInfo& info, btDispatcher* dispatcher) {
  struct Pass {
    CompoundFrames& frames;
    explicit Pass(CompoundFrames& f) : frames(f) { frames.beginPass(); }
    ~Pass() { frames.endPass(); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
  } pass(compoundFrames);
  btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
}

void Dispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                              const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  auto& self = static_cast<Dispatcher&>(dispatcher);
  if (self.pairs) self.prefetchAhead(pair);
  const int flags = o0->getUserIndex() | o1->getUserIndex();
  // Ball against ball, the bulk of the pairs: straight to our algorithm.
  if (self.leanSpheres && pair.m_algorithm && !(flags & kTriggerFlag) &&
      o0->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
      o1->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
      !((o0->getCollisionFlags() | o1->getCollisionFlags()) &
        btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) &&
      info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    auto* spheres = static_cast<SphereSphere*>(pair.m_algorithm);
    self.spheresType_ = typeOf(spheres);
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
  if (!self.compoundType_ && pair.m_algorithm &&
      typeid(*pair.m_algorithm) ==
          (self.leanCompounds ? typeid(BallCompound) : typeid(btCompoundCollisionAlgorithm)))
    self.compoundType_ = typeOf(pair.m_algorithm);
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
