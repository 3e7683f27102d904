#pragma once
// Ball against ball, leaner than Bullet's own: no manifold while apart (half the ball pairs
// are boxes that overlap without the balls touching, and every manifold is walked by the
// solver), and the contact point is kept from step to step so that the solver starts from
// last step's impulse (Bullet's clears it every step).
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

class btPersistentManifold;

namespace engine::physics {

class SphereSphere : public btCollisionAlgorithm {
 public:
  explicit SphereSphere(const btCollisionAlgorithmConstructionInfo& info)
      : btCollisionAlgorithm(info) {}
  ~SphereSphere() override;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo&, btManifoldResult* out) override;
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override;

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper*,
                                                   const btCollisionObjectWrapper*) override;
  };

 private:
  btPersistentManifold* manifold_ = nullptr;
};

}  // namespace engine::physics
