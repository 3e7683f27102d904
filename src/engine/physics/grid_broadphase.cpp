#include "engine/physics/grid_broadphase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <fmt/format.h>

namespace engine::physics {

namespace {

constexpr std::uint32_t kSlotBits = 15;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr int kCellBits = 21;
constexpr std::int64_t kCellOffset = std::int64_t(1) << (kCellBits - 1);
constexpr std::int64_t kCellLimit = kCellOffset - 4;  // room for a neighbour either side
constexpr std::uint64_t kRowY = std::uint64_t(1) << kCellBits;
constexpr std::uint64_t kRowZ = std::uint64_t(1) << (2 * kCellBits);
constexpr unsigned kStepsPerPairOrder = 8;

GridBroadphase::Box boxOf(const btVector3& low, const btVector3& high) {
  return {{low.x(), low.y(), low.z()}, {high.x(), high.y(), high.z()}};
}

bool overlap(const GridBroadphase::Box& a, const GridBroadphase::Box& b) {
  return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[1] <= b.max[1] &&
         b.min[1] <= a.max[1] && a.min[2] <= b.max[2] && b.min[2] <= a.max[2];
}

GridBroadphase::PackedBox packed(const GridBroadphase::Box& b) {
  return {_mm_setr_ps(b.min[0], b.min[1], b.min[2], 0),
          _mm_setr_ps(b.max[0], b.max[1], b.max[2], 0)};
}

// The same test as above, all three axes at once.
bool overlap(const GridBroadphase::PackedBox& a, const GridBroadphase::PackedBox& b) {
  const __m128 touching = _mm_and_ps(_mm_cmple_ps(a.min, b.max), _mm_cmple_ps(b.min, a.max));
  return (_mm_movemask_ps(touching) & 7) == 7;
}

std::int64_t clampCell(double c) {
  if (!(c > double(-kCellLimit))) return -kCellLimit;  // NaN too
  if (c > double(kCellLimit)) return kCellLimit;
  return std::int64_t(c);
}

std::uint64_t pack(std::int64_t x, std::int64_t y, std::int64_t z) {
  return std::uint64_t(z + kCellOffset) << (2 * kCellBits) |
         std::uint64_t(y + kCellOffset) << kCellBits | std::uint64_t(x + kCellOffset);
}

template <class E>
bool before(const E& a, const E& b) {
  return a.key < b.key || (a.key == b.key && a.slot < b.slot);
}

// Three passes of ten bits: the keys are below 2^30.
void radixSort(std::vector<std::uint32_t>& keys, std::vector<std::uint32_t>& scratch) {
  scratch.resize(keys.size());
  for (int shift = 0; shift < 30; shift += 10) {
    std::uint32_t counts[1025] = {};
    for (std::uint32_t k : keys) ++counts[((k >> shift) & 1023) + 1];
    for (int i = 0; i < 1024; ++i) counts[i + 1] += counts[i];
    for (std::uint32_t k : keys) scratch[counts[(k >> shift) & 1023]++] = k;
    keys.swap(scratch);
  }
}

// Three passes of ten bits over bits 32..61 of the keys, which hold the sort key.
void radixSortHigh(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch) {
  scratch.resize(keys.size());
  for (int shift = 32; shift < 62; shift += 10) {
    std::uint32_t counts[1025] = {};
    for (std::uint64_t k : keys) ++counts[((k >> shift) & 1023) + 1];
    for (int i = 0; i < 1024; ++i) counts[i + 1] += counts[i];
    for (std::uint64_t k : keys) scratch[counts[(k >> shift) & 1023]++] = k;
    keys.swap(scratch);
  }
}

}  // namespace

// Every small box of the last step's grid that overlaps `box`, in the grid's order.
template <class Visit>
void GridBroadphase::forEachSmall(const Box& box, Visit&& visit) {
  const PackedBox tested = packed(box);
  if (order_.empty() || !overlap(tested, smallBounds_)) return;
  // A small box overlaps `box` only if its centre lies within half a cell of it.
  std::int64_t low[3], high[3];
  const double half = double(cell_) * 0.5;
  for (int a = 0; a < 3; ++a) {
    low[a] = clampCell(std::floor((double(box.min[a]) - half) * double(inverseCell_)));
    high[a] = clampCell(std::floor((double(box.max[a]) + half) * double(inverseCell_)));
  }
  auto scan = [&](std::uint64_t first, std::uint64_t last) {
    for (std::size_t i = firstAtLeast(first); i < order_.size() && order_[i].key <= last; ++i)
      if (overlap(sortedBoxes_[i], tested)) visit(order_[i].slot);
  };
  // Each row (y, z) it covers is one run of keys; a slab of z, one longer run; the whole box,
  // one run from its lowest key to its highest. Fewer runs to look up, more boxes to test.
  const double slabs = double(high[2] - low[2] + 1);
  const double rows = double(high[1] - low[1] + 1) * slabs;
  const double boxes = double(order_.size());
  if (rows * 16 <= boxes) {
    for (std::int64_t z = low[2]; z <= high[2]; ++z)
      for (std::int64_t y = low[1]; y <= high[1]; ++y)
        scan(pack(low[0], y, z), pack(high[0], y, z));
  } else if (slabs * 16 <= boxes) {
    for (std::int64_t z = low[2]; z <= high[2]; ++z)
      scan(pack(low[0], low[1], z), pack(high[0], high[1], z));
  } else {
    scan(pack(low[0], low[1], low[2]), pack(high[0], high[1], high[2]));
  }
}

std::size_t GridBroadphase::firstAtLeast(std::uint64_t low) const {
  return std::size_t(std::lower_bound(order_.begin(), order_.end(), low,
                                      [](const Entry& e, std::uint64_t k) { return e.key < k; }) -
                     order_.begin());
}

template <class Visit>
void GridBroadphase::forEachPartner(btBroadphaseProxy* p, Visit&& visit) {
  const auto slot = std::uint32_t(p->m_uniqueId - 1);
  if (!inGrid_[slot]) return;  // added since the last step: no pairs yet
  auto partner = [&](std::uint32_t other) {
    if (other != slot && !dead_[other]) visit(&proxies_[other]);
  };
  forEachSmall(lastBox_[slot], partner);
  for (std::uint32_t s : large_)
    if (overlap(lastBox_[s], lastBox_[slot])) partner(s);
}

// Bullet's hashed pair cache, but a body leaving asks the grid for its partners instead of
// walking every pair.
class GridBroadphase::PairCache : public btHashedOverlappingPairCache {
 public:
  explicit PairCache(GridBroadphase& owner) : owner_(owner) {}
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    owner_.forEachPartner(proxy, [&](btBroadphaseProxy* other) {
      if (btBroadphasePair* pair = findPair(proxy, other)) cleanOverlappingPair(*pair, dispatcher);
    });
  }
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                             btDispatcher* dispatcher) override {
    owner_.forEachPartner(
        proxy, [&](btBroadphaseProxy* other) { removeOverlappingPair(proxy, other, dispatcher); });
  }

  // Puts the pairs in the order `order` gives (pair indices in the low 32 bits) and rebuilds
  // the hash table's chains for their new places, as Bullet's adding links them.
  void reorder(const std::vector<std::uint64_t>& order) {
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    const int n = pairs.size();
    moved_.resize(n);
    for (int i = 0; i < n; ++i) moved_[i] = pairs[int(order[std::size_t(i)] & 0xffffffffu)];
    for (int i = 0; i < n; ++i) pairs[i] = moved_[i];
    for (int i = 0; i < m_hashTable.size(); ++i) m_hashTable[i] = BT_NULL_PAIR;
    const auto mask = unsigned(pairs.capacity() - 1);
    for (int i = 0; i < n; ++i) {
      const unsigned hash = bulletHash(unsigned(pairs[i].m_pProxy0->getUid()),
                                       unsigned(pairs[i].m_pProxy1->getUid())) &
                            mask;
      m_next[i] = m_hashTable[int(hash)];
      m_hashTable[int(hash)] = i;
    }
  }

 private:
  // btHashedOverlappingPairCache's own hash (Thomas Wang's), which its lookups use.
  static unsigned bulletHash(unsigned id0, unsigned id1) {
    unsigned key = id0 | (id1 << 16);
    key += ~(key << 15);
    key ^= (key >> 10);
    key += (key << 3);
    key ^= (key >> 6);
    key += ~(key << 11);
    key ^= (key >> 16);
    return key;
  }
  btBroadphasePairArray moved_;

 public:
 private:
  GridBroadphase& owner_;
};

GridBroadphase::GridBroadphase(btScalar cell, int maxProxies)
    : cell_(cell),
      inverseCell_(1 / cell),
      maxProxies_(maxProxies),
      cache_(std::make_unique<PairCache>(*this)) {
  if (!(cell > 0) || maxProxies < 1 || maxProxies > int(kSlotMask))
    throw std::invalid_argument(fmt::format(
        "physics: grid broadphase: cell {} must be positive, at most {} objects", cell, kSlotMask));
}

GridBroadphase::~GridBroadphase() = default;

btOverlappingPairCache* GridBroadphase::getOverlappingPairCache() {
  return cache_.get();
}

const btOverlappingPairCache* GridBroadphase::getOverlappingPairCache() const {
  return cache_.get();
}

void GridBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  aabbMin.setValue(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  aabbMax.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
}

btBroadphaseProxy* GridBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                               int, void* userPtr, int collisionFilterGroup,
                                               int collisionFilterMask, btDispatcher*) {
  if (live_ >= maxProxies_)
    throw std::runtime_error(
        fmt::format("physics: the broadphase holds at most {} objects", maxProxies_));
  std::uint32_t slot;
  if (free_.empty()) {
    slot = std::uint32_t(proxies_.size());
    proxies_.emplace_back();
    dead_.push_back(0);
    inGrid_.push_back(0);
    lastBox_.push_back({});
  } else {
    slot = free_.back();
    free_.pop_back();
  }
  Proxy& p = proxies_[slot];
  p.m_clientObject = userPtr;
  p.m_collisionFilterGroup = collisionFilterGroup;
  p.m_collisionFilterMask = collisionFilterMask;
  p.m_aabbMin = aabbMin;
  p.m_aabbMax = aabbMax;
  p.m_uniqueId = int(slot) + 1;
  p.alive = true;
  ++live_;
  return &p;
}

void GridBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  forEachPartner(proxy, [&](btBroadphaseProxy* other) {
    cache_->removeOverlappingPair(proxy, other, dispatcher);
  });
  const auto slot = std::uint32_t(proxy->m_uniqueId - 1);
  proxies_[slot].alive = false;
  dead_[slot] = 1;
  freedSince_.push_back(slot);
  --live_;
}

void GridBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                             const btVector3& aabbMax, btDispatcher*) {
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
}

void GridBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin,
                             btVector3& aabbMax) const {
  aabbMin = proxy->m_aabbMin;
  aabbMax = proxy->m_aabbMax;
}

void GridBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                             btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) {
  btVector3 low = rayFrom, high = rayFrom;
  low.setMin(rayTo);
  high.setMax(rayTo);
  aabbTest(low + aabbMin, high + aabbMax, callback);
}

void GridBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                              btBroadphaseAabbCallback& callback) {
  const Box box = boxOf(aabbMin, aabbMax);
  for (Proxy& p : proxies_)
    if (p.alive && overlap(boxOf(p.m_aabbMin, p.m_aabbMax), box)) callback.process(&p);
}

std::uint64_t GridBroadphase::cellKey(const Box& b) const {
  auto cellOf = [&](int a) {
    return clampCell(std::floor(double(b.min[a] + b.max[a]) * 0.5 * double(inverseCell_)));
  };
  return pack(cellOf(0), cellOf(1), cellOf(2));
}

// Small enough that two overlapping boxes have their centres in neighbouring cells.
bool GridBroadphase::isSmall(const Box& b) const {
  const float limit = float(cell_) * 0.999f;
  return b.max[0] - b.min[0] < limit && b.max[1] - b.min[1] < limit && b.max[2] - b.min[2] < limit;
}

// Snapshots every live box and sorts the small ones by cell: last step's order first, set
// right by insertion (boxes move little from step to step), then the newcomers merged in.
void GridBroadphase::sortSmall() {
  const std::size_t slots = proxies_.size();
  for (std::size_t s = 0; s < slots; ++s) {
    inGrid_[s] = proxies_[s].alive ? 1 : 0;  // 1: live, not placed yet
    if (proxies_[s].alive) lastBox_[s] = boxOf(proxies_[s].m_aabbMin, proxies_[s].m_aabbMax);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const std::uint32_t slot = order_[i].slot;
    if (!proxies_[slot].alive || !isSmall(lastBox_[slot])) continue;
    order_[kept++] = {cellKey(lastBox_[slot]), slot};
    inGrid_[slot] = 2;
  }
  order_.resize(kept);
  for (std::size_t i = 1; i < order_.size(); ++i) {
    const Entry e = order_[i];
    std::size_t j = i;
    for (; j > 0 && before(e, order_[j - 1]); --j) order_[j] = order_[j - 1];
    order_[j] = e;
  }
  added_.clear();
  large_.clear();
  for (std::size_t s = 0; s < slots; ++s) {
    if (inGrid_[s] == 1) {
      if (isSmall(lastBox_[s]))
        added_.push_back({cellKey(lastBox_[s]), std::uint32_t(s)});
      else
        large_.push_back(std::uint32_t(s));
    }
    inGrid_[s] = inGrid_[s] != 0;
  }
  if (!added_.empty()) {
    auto less = [](const Entry& a, const Entry& b) { return before(a, b); };
    std::sort(added_.begin(), added_.end(), less);
    merged_.resize(order_.size() + added_.size());
    std::merge(order_.begin(), order_.end(), added_.begin(), added_.end(), merged_.begin(), less);
    order_.swap(merged_);
  }
  sortedBoxes_.resize(order_.size());
  __m128 low = _mm_set1_ps(BT_LARGE_FLOAT), high = _mm_set1_ps(-BT_LARGE_FLOAT);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const PackedBox b = packed(lastBox_[order_[i].slot]);
    sortedBoxes_[i] = b;
    low = _mm_min_ps(b.min, low);  // a NaN side leaves the bounds as they were
    high = _mm_max_ps(b.max, high);
  }
  smallBounds_ = {low, high};
  if (filter_) {
    sides_.resize(slots);
    for (std::size_t s = 0; s < slots; ++s)
      if (proxies_[s].alive) sides_[s] = PairFilter::sideOf(&proxies_[s]);
  }
}

bool GridBroadphase::wanted(std::uint32_t a, std::uint32_t b) {
  if (filter_) return PairFilter::accepts(sides_[a], sides_[b]);
  Proxy& p = proxies_[a];
  Proxy& q = proxies_[b];
  if (!(p.m_collisionFilterGroup & q.m_collisionFilterMask) ||
      !(q.m_collisionFilterGroup & p.m_collisionFilterMask))
    return false;
  return cache_->needsBroadphaseCollision(&p, &q);
}

void GridBroadphase::emit(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  found_.push_back(a << kSlotBits | b);
}

// Each small box against those after it in its own cell and the next one in x, and against
// the three cells in x of the four rows (y, z) that come after its own: every neighbouring
// pair once. One cursor per row moves forward only, as the keys do.
void GridBroadphase::sweepSmall() {
  const std::size_t n = order_.size();
  const std::uint64_t rows[4] = {kRowY, kRowZ - kRowY, kRowZ, kRowZ + kRowY};
  std::size_t cursor[4] = {0, 0, 0, 0};
  auto test = [&](std::size_t i, std::size_t j) {
    if (overlap(sortedBoxes_[i], sortedBoxes_[j]) && wanted(order_[i].slot, order_[j].slot))
      emit(order_[i].slot, order_[j].slot);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t key = order_[i].key;
    for (std::size_t j = i + 1; j < n && order_[j].key <= key + 1; ++j) test(i, j);
    for (int r = 0; r < 4; ++r) {
      const std::uint64_t low = key + rows[r] - 1, high = key + rows[r] + 1;
      std::size_t c = cursor[r];
      while (c < n && order_[c].key < low) ++c;
      cursor[r] = c;
      for (std::size_t j = c; j < n && order_[j].key <= high; ++j) test(i, j);
    }
  }
}

// The larger boxes against each other and against the small ones they reach.
void GridBroadphase::sweepLarge() {
  // Against each other in one sweep along x (the pairs are sorted afterwards).
  byLowX_ = large_;
  auto lowX = [&](std::uint32_t slot) {
    const float x = lastBox_[slot].min[0];
    return x == x ? x : std::numeric_limits<float>::infinity();  // NaN: last, touching nothing
  };
  std::sort(byLowX_.begin(), byLowX_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return lowX(a) < lowX(b) || (!(lowX(b) < lowX(a)) && a < b);
  });
  for (std::size_t i = 0; i < byLowX_.size(); ++i) {
    const std::uint32_t a = byLowX_[i];
    for (std::size_t j = i + 1; j < byLowX_.size() && lowX(byLowX_[j]) <= lastBox_[a].max[0]; ++j)
      if (overlap(lastBox_[a], lastBox_[byLowX_[j]]) && wanted(a, byLowX_[j])) emit(a, byLowX_[j]);
  }
  for (std::uint32_t a : large_)
    forEachSmall(lastBox_[a], [&](std::uint32_t s) {
      if (wanted(a, s)) emit(a, s);
    });
}

void GridBroadphase::orderPairs() {
  rank_.resize(proxies_.size());
  std::uint32_t next = 0;
  for (const Entry& e : order_) rank_[e.slot] = next++;
  for (std::uint32_t s : large_) rank_[s] = next++;
  const btBroadphasePairArray& pairs = cache_->getOverlappingPairArray();
  pairOrder_.resize(std::size_t(pairs.size()));
  for (int i = 0; i < pairs.size(); ++i) {
    std::uint32_t a = rank_[std::uint32_t(pairs[i].m_pProxy0->m_uniqueId - 1)];
    std::uint32_t b = rank_[std::uint32_t(pairs[i].m_pProxy1->m_uniqueId - 1)];
    if (a > b) std::swap(a, b);
    pairOrder_[std::size_t(i)] = std::uint64_t(a << kSlotBits | b) << 32 | std::uint32_t(i);
  }
  radixSortHigh(pairOrder_, pairScratch_);
  cache_->reorder(pairOrder_);
}

void GridBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  filter_ = dynamic_cast<const PairFilter*>(cache_->getOverlapFilterCallback());
  sortSmall();
  found_.clear();
  sweepSmall();
  sweepLarge();
  radixSort(found_, scratch_);
  // Last step's pairs against this step's, both sorted: only the differences reach the cache.
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < found_.size()) {
    if (j == found_.size() || (i < pairs_.size() && pairs_[i] < found_[j])) {
      const std::uint32_t a = pairs_[i] >> kSlotBits, b = pairs_[i] & kSlotMask;
      // A removed body's pairs went with it.
      if (!dead_[a] && !dead_[b])
        cache_->removeOverlappingPair(&proxies_[a], &proxies_[b], dispatcher);
      ++i;
    } else if (i == pairs_.size() || found_[j] < pairs_[i]) {
      cache_->addOverlappingPair(&proxies_[found_[j] >> kSlotBits],
                                 &proxies_[found_[j] & kSlotMask]);
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  pairs_.swap(found_);
  if (steps_++ % kStepsPerPairOrder == 0) orderPairs();
  for (std::uint32_t slot : freedSince_) {
    dead_[slot] = 0;
    inGrid_[slot] = 0;
    free_.push_back(slot);
  }
  freedSince_.clear();
}

}  // namespace engine::physics
