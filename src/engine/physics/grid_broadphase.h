#pragma once
// A broadphase for many boxes of about one size: the balls. Each step, boxes no wider than a
// cell are binned by their centres in a uniform grid, sorted by cell (last step's order, put
// right by insertion, with the new boxes merged in), and each is compared with the boxes of
// its own cell and the next ones in a single sweep. Larger boxes (a pan, the level, the
// triggers) are compared with the grid rows they cover, or with every box when they cover
// too many, and with each other. The pairs are worked out anew each step, sorted, and
// compared with last step's: the pair cache hears only of pairs that begin or end.
//
// Adding a body costs nothing until the next step; removing one looks up its partners in the
// grid instead of walking every pair, so a gate that spawns or a zone that removes 500 balls
// costs one batch at the step. Everything is ordered by slot and cell: the same calls give the
// same pairs in the same order.
//
// Every few steps the pair cache's array is put in the grid's order, each pair by its first
// box's place in the cell order, then its second's (in between, new pairs go on its end, as
// the pile changes little from one step to the next): the narrowphase walks the pairs in that
// order, and so meets each ball's pairs together and its neighbours' next, in memory it has just
// read, where the pair cache's own order (additions appended, removals filled from the end) soon
// scatters them over the whole pile.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <emmintrin.h>

#include "engine/physics/pair_filter.h"

namespace engine::physics {

class GridBroadphase : public btBroadphaseInterface {
 public:
  // `cell`: the grid's spacing in metres, a little more than the balls' box;
  // `maxProxies`: at most 32767.
  GridBroadphase(btScalar cell, int maxProxies);
  ~GridBroadphase() override;
  GridBroadphase(const GridBroadphase&) = delete;
  GridBroadphase& operator=(const GridBroadphase&) = delete;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                 void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                 btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin, const btVector3& aabbMax) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  btOverlappingPairCache* getOverlappingPairCache() override;
  const btOverlappingPairCache* getOverlappingPairCache() const override;
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void printStats() override {}

  int proxyCount() const { return live_; }

  struct Box {
    float min[3], max[3];
  };
  // A box in two SSE registers (the fourth lanes hold zeros), for the sweep's many tests.
  struct PackedBox {
    __m128 min, max;
  };

 private:
  struct Proxy : btBroadphaseProxy {
    bool alive = false;
  };
  class PairCache;
  struct Entry {
    std::uint64_t key;
    std::uint32_t slot;
  };

  std::uint64_t cellKey(const Box& b) const;
  bool isSmall(const Box& b) const;
  void sortSmall();
  void sweepSmall();
  void sweepLarge();
  void emit(std::uint32_t a, std::uint32_t b);
  void orderPairs();
  bool wanted(std::uint32_t a, std::uint32_t b);
  // The place of the first sorted box whose cell key is at least `low`.
  std::size_t firstAtLeast(std::uint64_t low) const;
  template <class Visit>
  void forEachSmall(const Box& box, Visit&& visit);
  // Calls `visit` with each proxy `p` had a pair with at the last step.
  template <class Visit>
  void forEachPartner(btBroadphaseProxy* p, Visit&& visit);

  btScalar cell_, inverseCell_;
  int maxProxies_;
  std::unique_ptr<PairCache> cache_;
  std::deque<Proxy> proxies_;              // by slot; deque: the addresses stay put
  std::vector<std::uint32_t> free_;        // slots to reuse
  std::vector<std::uint32_t> freedSince_;  // slots removed since the last step
  std::vector<std::uint8_t> dead_;         // removed since the last step, by slot
  std::vector<std::uint8_t> inGrid_;       // was in the last step's grid, by slot
  std::vector<Box> lastBox_;               // the box at the last step, by slot
  int live_ = 0;

  // The last step's grid: small boxes sorted by cell, with their boxes in that order.
  std::vector<Entry> order_, added_, merged_;
  std::vector<PackedBox> sortedBoxes_;
  PackedBox smallBounds_{};  // around all of them
  // Each live slot's side of the pair filter, taken at the step when the cache filters with
  // our PairFilter (`filter_`): a pair then reads neither of its bodies.
  std::vector<PairFilter::Side> sides_;
  const PairFilter* filter_ = nullptr;
  std::vector<std::uint32_t> large_;                    // slots of the larger boxes, in slot order
  std::vector<std::uint32_t> byLowX_;                   // the same by their boxes' low x
  std::vector<std::uint32_t> pairs_, found_, scratch_;  // sorted pair keys: low slot, high slot
  std::vector<std::uint32_t> rank_;                     // each slot's place in the grid's order
  std::vector<std::uint64_t> pairOrder_, pairScratch_;
  unsigned steps_ = 0;
};

}  // namespace engine::physics
