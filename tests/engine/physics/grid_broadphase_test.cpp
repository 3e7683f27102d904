// The grid broadphase against a brute-force check of every pair of boxes, through moves,
// batches of adds and removes, boxes of every size and far-off ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <LinearMath/btAabbUtil2.h>

#include "engine/physics/grid_broadphase.h"

using namespace engine::physics;

namespace {

// The test's own record of a box handed to the grid. A removed box keeps its entry with a null
// proxy, which is how the moves, later removals and the brute-force check know to skip it.
struct Body {
  btVector3 low{0, 0, 0}, high{0, 0, 0};
  btBroadphaseProxy* proxy = nullptr;
  int group = 1, mask = ~0;
};

using PairList = std::set<std::pair<int, int>>;

// Each pair is stored as smaller uid, larger uid, because which box comes first in the cache is
// the grid's affair. Being a set, the result also ignores the order of the cache's array.
PairList cachePairs(GridBroadphase& grid) {
  PairList out;
  btOverlappingPairCache& cache = *grid.getOverlappingPairCache();
  for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
    const btBroadphasePair& p = cache.getOverlappingPairArrayPtr()[i];
    int a = p.m_pProxy0->getUid(), b = p.m_pProxy1->getUid();
    out.insert({std::min(a, b), std::max(a, b)});
  }
  return out;
}

PairList bruteForce(const std::vector<Body>& bodies) {
  PairList out;
  for (std::size_t i = 0; i < bodies.size(); ++i)
    for (std::size_t j = i + 1; j < bodies.size(); ++j) {
      const Body &a = bodies[i], &b = bodies[j];
      if (!a.proxy || !b.proxy) continue;
      // Both sides must accept each other. A box of group 2 with mask ~0 against one of group 1
      // with mask ~2 is refused: 2 & ~2 is 0, though the other way round gives 1.
      if (!(a.group & b.mask) || !(b.group & a.mask)) continue;
      // Bullet's test counts boxes that merely touch as overlapping, so the grid has to report
      // those too.
      if (!TestAabbAgainstAabb2(a.low, a.high, b.low, b.high)) continue;
      int u = a.proxy->getUid(), v = b.proxy->getUid();
      out.insert({std::min(u, v), std::max(u, v)});
    }
  return out;
}

}  // namespace

TEST(GridBroadphase, FindsExactlyTheOverlappingPairsThroughMovesAddsAndRemoves) {
  // The run creates 600 boxes and then 80 in each of 15 rounds, 1800 in all, which stays under the
  // limit of 4000 even if no removed place were used again.
  GridBroadphase grid(0.75f, 4000);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-4, 4), step(-0.3f, 0.3f), unit(0, 1);
  std::vector<Body> bodies;
  auto add = [&] {
    Body b;
    btVector3 centre(place(random), place(random) * 0.5f, place(random) * 0.5f);
    float kind = unit(random);
    // Mostly balls; some larger boxes (pans, triggers), a few huge (the level), a few far off.
    btVector3 half = kind < 0.8f    ? btVector3(0.29f, 0.29f, 0.29f)
                     : kind < 0.93f ? btVector3(1.5f * unit(random) + 0.1f, 0.6f, 1.2f)
                     : kind < 0.96f ? btVector3(600, 3, 8)
                                    : btVector3(0.2f, 0.2f, 0.2f);
    // The far-off boxes are all shifted by the same amount, so they lie near one another and can
    // still form pairs among themselves.
    if (kind >= 0.96f) centre += btVector3(5000, -300, 20000);
    b.low = centre - half;
    b.high = centre + half;
    b.group = unit(random) < 0.1f ? 2 : 1;
    b.mask = unit(random) < 0.1f ? ~2 : ~0;
    b.proxy = grid.createProxy(b.low, b.high, 0, nullptr, b.group, b.mask, nullptr);
    bodies.push_back(b);
  };
  for (int i = 0; i < 600; ++i) add();
  for (int round = 0; round < 60; ++round) {
    for (Body& b : bodies) {
      // About three in ten boxes stay put each round, so pairs found earlier must last without a
      // fresh setAabb.
      if (!b.proxy || unit(random) < 0.3f) continue;
      btVector3 move(step(random), step(random), step(random));
      b.low += move;
      b.high += move;
      grid.setAabb(b.proxy, b.low, b.high, nullptr);
    }
    // A batch of removals (a zone) and one of adds (a gate) every few rounds.
    if (round % 4 == 1)
      for (Body& b : bodies)
        if (b.proxy && unit(random) < 0.15f) {
          // Pairs go first and the proxy after, the order in which Bullet's collision world
          // removes an object.
          grid.getOverlappingPairCache()->cleanProxyFromPairs(b.proxy, nullptr);
          grid.destroyProxy(b.proxy, nullptr);
          b.proxy = nullptr;
        }
    if (round % 4 == 2)
      for (int i = 0; i < 80; ++i) add();
    grid.calculateOverlappingPairs(nullptr);
    ASSERT_EQ(cachePairs(grid), bruteForce(bodies)) << "round " << round;
    // The array is put in the grid's order every step: the cache's lookup still finds each
    // pair where it now lies.
    btOverlappingPairCache& cache = *grid.getOverlappingPairCache();
    for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
      btBroadphasePair& p = cache.getOverlappingPairArrayPtr()[i];
      // Comparing addresses asks for the very slot i, so a pair listed twice would fail here
      // although the set in cachePairs hides it.
      ASSERT_EQ(cache.findPair(p.m_pProxy0, p.m_pProxy1), &p) << "round " << round;
    }
  }
  // Guards against an idle scene, since two empty sets would agree as well.
  EXPECT_GT(cachePairs(grid).size(), 500u);
}

TEST(GridBroadphase, ARemovedBoxTakesItsPairsAtOnce) {
  GridBroadphase grid(0.75f, 100);
  btVector3 half(0.29f, 0.29f, 0.29f);
  btBroadphaseProxy* a = grid.createProxy(-half, half, 0, nullptr, 1, ~0, nullptr);
  btBroadphaseProxy* b = grid.createProxy(btVector3(0.5f, 0, 0) - half,
                                          btVector3(0.5f, 0, 0) + half, 0, nullptr, 1, ~0, nullptr);
  btBroadphaseProxy* big =
      grid.createProxy(btVector3(-50, -1, -1), btVector3(50, 1, 1), 0, nullptr, 1, ~0, nullptr);
  grid.calculateOverlappingPairs(nullptr);
  // The small boxes' centres are 0.5 apart and their half sizes add up to 0.58, so they overlap by
  // 0.08 in x, and the long box covers both.
  EXPECT_EQ(grid.getOverlappingPairCache()->getNumOverlappingPairs(), 3);
  grid.destroyProxy(a, nullptr);
  EXPECT_EQ(grid.getOverlappingPairCache()->getNumOverlappingPairs(), 1);  // b with big
  grid.destroyProxy(big, nullptr);
  EXPECT_EQ(grid.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
  // A fresh search must not bring back pairs of destroyed boxes.
  grid.calculateOverlappingPairs(nullptr);
  EXPECT_EQ(grid.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
  EXPECT_EQ(grid.proxyCount(), 1);
  (void)b;
}

TEST(GridBroadphase, MoreObjectsThanItHoldsIsAClearError) {
  GridBroadphase grid(0.75f, 2);
  btVector3 half(0.2f, 0.2f, 0.2f);
  grid.createProxy(-half, half, 0, nullptr, 1, ~0, nullptr);
  grid.createProxy(-half, half, 0, nullptr, 1, ~0, nullptr);
  // Two boxes fill the grid, so the third is refused, even though all three lie in the same place.
  EXPECT_THROW(grid.createProxy(-half, half, 0, nullptr, 1, ~0, nullptr), std::runtime_error);
  EXPECT_THROW(GridBroadphase(0, 10), std::invalid_argument);
}
