#pragma once
// A ball against a compound of boxes (the pan, the level's world): Bullet's compound
// algorithm, finding and keeping the same contacts in the same order, but with each child's
// place in the world and its bounding box worked out once per step for every ball, where
// Bullet works them out twice for each ball (about 20,000 transforms a step at the peak).
#include <memory>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <LinearMath/btTransform.h>

class btCompoundShape;

namespace engine::physics {

// Where the compounds' children are during one pass of the narrowphase, shared by every
// BallCompound of a dispatcher. Kept only within a pass, where nothing moves or goes; a
// query between passes (a contact test) works its frame out anew.
class CompoundFrames {
 public:
  struct Frame {
    const btCollisionObject* object = nullptr;
    const btCompoundShape* shape = nullptr;
    btTransform world;    // the compound's
    btTransform inverse;  // and its inverse
    btAlignedObjectArray<btTransform> children;
    btAlignedObjectArray<btVector3> low, high;  // each child's box in the world
  };

  // The frame of the compound `wrap` is, made at its first call in this pass.
  const Frame& of(const btCollisionObjectWrapper& wrap);
  void beginPass() {
    used_ = 0;
    inPass_ = true;
  }
  void endPass() { inPass_ = false; }

  // Scratch space for the algorithms (one pass runs on one thread).
  btNodeStack stack;
  btManifoldArray manifolds;

 private:
  static void fill(Frame& frame, const btCollisionObjectWrapper& wrap);

  std::vector<std::unique_ptr<Frame>> frames_;
  std::size_t used_ = 0;
  bool inPass_ = false;
  Frame between_;  // outside a pass
};

class BallCompound : public btCompoundCollisionAlgorithm {
 public:
  BallCompound(const btCollisionAlgorithmConstructionInfo& info,
               const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
               bool swapped, CompoundFrames& frames)
      : btCompoundCollisionAlgorithm(info, body0, body1, swapped), frames_(frames) {}

  void processCollision(const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                        btManifoldResult* out) override;

  // For (compound, sphere), or (sphere, compound) when `swapped`.
  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    explicit CreateFunc(CompoundFrames& frames, bool swapped) : frames_(frames) {
      m_swapped = swapped;
    }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;

   private:
    CompoundFrames& frames_;
  };

 private:
  void processChild(const btCollisionObjectWrapper& compound, const btCollisionObjectWrapper& other,
                    const CompoundFrames::Frame& frame, const btVector3& otherLow,
                    const btVector3& otherHigh, int index, const btDispatcherInfo& info,
                    btManifoldResult& out);

  CompoundFrames& frames_;
};

}  // namespace engine::physics
