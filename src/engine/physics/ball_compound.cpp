/*
 * Finds the contacts between a ball and the children of a compound, sharing the children's world
 * transforms and boxes among all balls of a pass. processCollision refreshes the contacts already
 * held, takes the compound's frame from CompoundFrames, and walks the shape's tree with the ball's
 * box. Each leaf reached goes to processChild, which makes or reuses that child's algorithm and
 * runs it; algorithms of children the ball has left are then freed. Sharing works only between
 * beginPass() and endPass(), and nothing may move in that time.
 */
#include "engine/physics/ball_compound.h"

#include <cstdint>
#include <cstring>

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btAabbUtil2.h>

namespace engine::physics {

// Each value as Bullet's compound algorithm computes it for every ball: the same operations
// on the same numbers.
void CompoundFrames::fill(Frame& frame, const btCollisionObjectWrapper& wrap) {
  const auto* shape = static_cast<const btCompoundShape*>(wrap.getCollisionShape());
  const btTransform& world = wrap.getWorldTransform();
  frame.object = wrap.getCollisionObject();
  frame.shape = shape;
  frame.world = world;
  frame.inverse = world.inverse();
  const int n = shape->getNumChildShapes();
  // Frames are reused, so the arrays are fitted to this shape's child count. Every entry is then
  // overwritten below, leaving nothing of the frame's previous compound.
  frame.children.resize(n, btTransform::getIdentity());
  frame.low.resize(n, btVector3(0, 0, 0));
  frame.high.resize(n, btVector3(0, 0, 0));
  for (int i = 0; i < n; ++i) {
    frame.children[i] = world * shape->getChildTransform(i);
    shape->getChildShape(i)->getAabb(frame.children[i], frame.low[i], frame.high[i]);
  }
}

namespace {

// The same numbers to the bit (a -0 for a 0 is another transform's result).
bool sameBits(const btTransform& a, const btTransform& b) {
  // Comparing with == would take -0 and 0 as equal and a NaN as different from itself; comparing
  // bits does neither. The static_assert ties this to Bullet built with 32-bit scalars.
  auto same = [](btScalar x, btScalar y) {
    std::uint32_t bx = 0, by = 0;  // (the browser's library has no std::bit_cast yet)
    static_assert(sizeof x == sizeof bx);
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    return bx == by;
  };
  // Compares the 3 numbers of the origin and the 9 of the basis. The fourth, padding component of
  // Bullet's vectors is left out, as it has no part in the transform.
  for (int row = 0; row < 3; ++row) {
    if (!same(a.getOrigin()[row], b.getOrigin()[row])) return false;
    for (int column = 0; column < 3; ++column)
      if (!same(a.getBasis()[row][column], b.getBasis()[row][column])) return false;
  }
  return true;
}

}  // namespace

const CompoundFrames::Frame& CompoundFrames::of(const btCollisionObjectWrapper& wrap) {
  // Outside a pass there is one frame, refilled at every call, so the returned reference holds
  // good only until the next call.
  if (!inPass_) {
    fill(between_, wrap);
    return between_;
  }
  const btTransform& world = wrap.getWorldTransform();
  // With two compounds in a pass, the first ball to meet each fills frames 0 and 1; later balls
  // find them here without any transform work. Only the first `used_` entries count: those beyond
  // are left from earlier passes and may be out of date.
  for (std::size_t i = 0; i < used_; ++i) {
    const Frame& frame = *frames_[i];
    if (frame.object == wrap.getCollisionObject() && frame.shape == wrap.getCollisionShape() &&
        sameBits(frame.world, world))
      return frame;
  }
  // The pool grows but does not shrink, and beginPass() makes its frames available again. Each
  // Frame has its own allocation, so references already handed out survive when the vector grows.
  if (used_ == frames_.size()) frames_.push_back(std::make_unique<Frame>());
  Frame& frame = *frames_[used_++];
  fill(frame, wrap);
  return frame;
}

void BallCompound::processCollision(const btCollisionObjectWrapper* body0,
                                    const btCollisionObjectWrapper* body1,
                                    const btDispatcherInfo& info, btManifoldResult* out) {
  // The pair may come in either order; from here on `compound` and `other` are the same whichever
  // came first.
  const btCollisionObjectWrapper* compound = m_isSwapped ? body1 : body0;
  const btCollisionObjectWrapper* other = m_isSwapped ? body0 : body1;
  const auto* shape = static_cast<const btCompoundShape*>(compound->getCollisionShape());
  const btDbvt* tree = shape->getDynamicAabbTree();
  // Bullet's own algorithm for what the game does not do: a compound changed since the
  // algorithm was made, closest-point queries, a compound inside a compound, a child filter.
  if (!tree || shape->getUpdateRevision() != m_compoundShapeRevision ||
      out->m_closestPointDistanceThreshold > 0 || compound->m_preTransform ||
      gCompoundChildShapePairCallback) {
    // Bullet's version also rebuilds the child algorithms when the shape's revision has changed
    // and records the new revision, so later calls can take the path below.
    btCompoundCollisionAlgorithm::processCollision(body0, body1, info, out);
    return;
  }
  // The revisions match here, so this is also the shape's child count, and one index serves the
  // algorithms, the shape's children and the frame's boxes.
  const int children = m_childCollisionAlgorithms.size();
  if (children == 0) return;

  // The kept points of every child first, as Bullet does.
  btManifoldArray& manifolds = frames_.manifolds;
  manifolds.resize(0);
  for (int i = 0; i < children; ++i) {
    if (!m_childCollisionAlgorithms[i]) continue;
    m_childCollisionAlgorithms[i]->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) {
      if (manifolds[m]->getNumContacts()) {
        // refreshContactPoints works on the manifold set in `out`, so each is set in turn and
        // cleared again before any child algorithm runs.
        out->setPersistentManifold(manifolds[m]);
        out->refreshContactPoints();
        out->setPersistentManifold(nullptr);
      }
    }
    // getAllContactManifolds appends; without this, the next child would refresh this child's
    // manifolds again.
    manifolds.resize(0);
  }

  const CompoundFrames::Frame& frame = frames_.of(*compound);
  // The tree keeps its boxes in the compound's own space, so the ball is brought there. With an
  // unrotated compound at x = 10 and a ball at x = 12, the search is around x = 2.
  const btTransform otherInCompound = frame.inverse * other->getWorldTransform();
  btVector3 localLow, localHigh;
  other->getCollisionShape()->getAabb(otherInCompound, localLow, localHigh);
  // A positive threshold went to Bullet's algorithm above, so this never widens the box here.
  const btScalar extra = out->m_closestPointDistanceThreshold;
  localLow -= btVector3(extra, extra, extra);
  localHigh += btVector3(extra, extra, extra);
  const ATTRIBUTE_ALIGNED16(btDbvtVolume) bounds = btDbvtVolume::FromMM(localLow, localHigh);
  // The ball's box in world space, to be tested against the children's world boxes in the frame.
  btVector3 otherLow, otherHigh;
  other->getCollisionShape()->getAabb(other->getWorldTransform(), otherLow, otherHigh);

  // The children whose boxes the ball's reaches, in the tree's order.
  struct Leaves : btDbvt::ICollide {
    BallCompound& self;
    const btCollisionObjectWrapper& compound;
    const btCollisionObjectWrapper& other;
    const CompoundFrames::Frame& frame;
    const btVector3& otherLow;
    const btVector3& otherHigh;
    const btDispatcherInfo& info;
    btManifoldResult& out;
    Leaves(BallCompound& s, const btCollisionObjectWrapper& c, const btCollisionObjectWrapper& o,
           const CompoundFrames::Frame& f, const btVector3& low, const btVector3& high,
           const btDispatcherInfo& i, btManifoldResult& r)
        : self(s),
          compound(c),
          other(o),
          frame(f),
          otherLow(low),
          otherHigh(high),
          info(i),
          out(r) {}
    // The compound shape stores each child's index in its leaf, which is what dataAsInt reads.
    void Process(const btDbvtNode* leaf) override {
      self.processChild(compound, other, frame, otherLow, otherHigh, leaf->dataAsInt, info, out);
    }
  } leaves(*this, *compound, *other, frame, otherLow, otherHigh, info, *out);
  // The walk uses the shared stack, so its memory is kept from one ball to the next.
  tree->collideTVNoStackAlloc(tree->m_root, bounds, frames_.stack, leaves);

  // A child whose box the ball's has left loses its algorithm and points.
  for (int i = 0; i < children; ++i) {
    // Goes over all children, because the walk does not visit those the ball has moved away from.
    // A child box ending at x = 1 loses its algorithm when the ball's box starts at 1.2, but keeps
    // it at exactly 1, since touching boxes count as overlapping.
    if (!m_childCollisionAlgorithms[i]) continue;
    if (!TestAabbAgainstAabb2(frame.low[i], frame.high[i], otherLow, otherHigh)) {
      // The memory came from the dispatcher, so the destructor is called by hand and the block
      // given back, not deleted. The null tells processChild to make a new algorithm at the next
      // overlap.
      m_childCollisionAlgorithms[i]->~btCollisionAlgorithm();
      m_dispatcher->freeCollisionAlgorithm(m_childCollisionAlgorithms[i]);
      m_childCollisionAlgorithms[i] = nullptr;
    }
  }
}

void BallCompound::processChild(const btCollisionObjectWrapper& compound,
                                const btCollisionObjectWrapper& other,
                                const CompoundFrames::Frame& frame, const btVector3& otherLow,
                                const btVector3& otherHigh, int index, const btDispatcherInfo& info,
                                btManifoldResult& out) {
  const auto* shape = static_cast<const btCompoundShape*>(compound.getCollisionShape());
  const btScalar extra = out.m_closestPointDistanceThreshold;
  btVector3 low = frame.low[index], high = frame.high[index];
  low -= btVector3(extra, extra, extra);
  high += btVector3(extra, extra, extra);
  // The tree's test was made in the compound's space; this one compares world boxes, so a leaf the
  // walk reached can still be dropped here.
  if (!TestAabbAgainstAabb2(low, high, otherLow, otherHigh)) return;
  const btCollisionShape* childShape = shape->getChildShape(index);
  const btTransform& preTransform = shape->getChildTransform(index);
  // The wrapper refers to the frame's transform without copying it, so the frame must stay
  // unchanged until the child's algorithm has run.
  btCollisionObjectWrapper child(&compound, childShape, compound.getCollisionObject(),
                                 frame.children[index], preTransform, -1, index);
  // A reference to the slot itself, so a newly made algorithm is stored for later steps, along
  // with the contacts it keeps.
  btCollisionAlgorithm*& algorithm = m_childCollisionAlgorithms[index];
  if (!algorithm)
    algorithm =
        m_dispatcher->findAlgorithm(&child, &other, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
  const btCollisionObjectWrapper* kept = nullptr;
  // Which side the compound is on is asked of `out`, whose body order need not follow the
  // arguments. Contacts added meanwhile then carry the child's shape and index.
  if (out.getBody0Internal() == compound.getCollisionObject()) {
    kept = out.getBody0Wrap();
    out.setBody0Wrap(&child);
    out.setShapeIdentifiersA(-1, index);
  } else {
    kept = out.getBody1Wrap();
    out.setBody1Wrap(&child);
    out.setShapeIdentifiersB(-1, index);
  }
  algorithm->processCollision(&child, &other, info, &out);
  // `child` ends with this call, so the earlier wrapper must go back or `out` would point to a
  // dead object.
  if (out.getBody0Internal() == compound.getCollisionObject())
    out.setBody0Wrap(kept);
  else
    out.setBody1Wrap(kept);
}

btCollisionAlgorithm* BallCompound::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
  // Memory from the dispatcher matches the freeCollisionAlgorithm call that releases it. The
  // algorithm keeps a reference to `frames_`, which must outlive it.
  void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BallCompound));
  return new (memory) BallCompound(info, body0, body1, m_swapped, frames_);
}

}  // namespace engine::physics
